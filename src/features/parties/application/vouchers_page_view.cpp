/*
 * Builds the vouchers page from watched data and from what the person typed, filtered and picked.
 * Subscription callbacks store their values in the sources, setters store theirs in the input, and
 * both then call refresh(). That hands over two steps: follow(), which renews the list and search
 * subscriptions when their keys have changed, and of(), which computes the whole view. The
 * functions in vouchers_page hold no state, so the same sources and input give the same view.
 */
#include "features/parties/application/vouchers_page_view.h"

#include "core/providers/provider_container.h"
#include "core/session/permission_providers.h"
#include "data/parties/party_providers.h"
#include "data/parties/voucher_providers.h"
#include "domain/common/checked_amount.h"
#include "domain/common/iqd.h"
#include "domain/common/matches_search.h"
#include "kit/text/figure_text.h"

#include <vector>

namespace velora {

namespace vouchers_page {

namespace {

const QString kVouchersNone = QStringLiteral("—");
const QString kVouchersUnknownParty = QStringLiteral("حساب غير معروف");

// Pads with zeros, so 5 March 2024 gives "2024-03-05". The date is taken in the time zone the
// value already carries, with no conversion.
QString vouchersDate(const QDateTime& at) {
    const QDate d = at.date();
    return QStringLiteral("%1-%2-%3")
        .arg(d.year(), 4, 10, QLatin1Char('0'))
        .arg(d.month(), 2, 10, QLatin1Char('0'))
        .arg(d.day(), 2, 10, QLatin1Char('0'));
}

}  // namespace

QList<Voucher> listed(const VouchersPageSources& s, const VouchersPageInput& in) {
    const QString key = in.search.trimmed().toLower();
    // An answered search is used as it is, even when it found nothing. Until then the loop below
    // narrows the loaded rows, so typing has an effect at once.
    if (!key.isEmpty() && s.searched)
        return *s.searched;
    QList<Voucher> out;
    for (const Voucher& v : s.listed.value_or(QList<Voucher>{})) {
        if (matchesSearch(key, {v.partyName, v.docNo}))
            out.append(v);
    }
    return out;
}

// A selected id that isn't in the list, for example because a search hides it, falls back to the
// first row. The id itself stays in the input, so the selection returns when its row does. The
// first row is the newest only if the list arrives in that order.
std::optional<Voucher> selected(const QList<Voucher>& listed, const VouchersPageInput& in) {
    if (in.selectedId) {
        for (const Voucher& v : listed) {
            if (v.id == *in.selectedId)
                return v;
        }
    }
    if (listed.isEmpty())
        return std::nullopt;
    return listed.first();
}

QString clock(const QTime& time) {
    const int hour = time.hour();
    // Midnight and noon both leave 0 and must read as 12: hour 0 gives 12, hour 12 gives 12, hour
    // 13 gives 1.
    const int twelve = hour % 12 == 0 ? 12 : hour % 12;
    return QStringLiteral("%1:%2 %3")
        .arg(twelve, 2, 10, QLatin1Char('0'))
        .arg(time.minute(), 2, 10, QLatin1Char('0'))
        .arg(hour >= 12 ? QStringLiteral("م") : QStringLiteral("ص"));
}

VoucherSlipView slipOf(const Voucher& v, const VouchersPageSources& s) {
    VoucherSlipView slip;
    slip.voucher = v;
    slip.receipt = v.direction == VoucherDirection::receipt;
    slip.badge = voucher_direction::label(v.direction);
    slip.amount = Iqd::format(v.amountIqd);
    slip.lines.append({slip.receipt ? QStringLiteral("استلمنا من") : QStringLiteral("دفعنا إلى"),
                       v.partyName.isEmpty() ? kVouchersUnknownParty : v.partyName, false});
    // A payment keeps this line even without a number and shows a dash, while the note's line
    // below is left out when there is no note.
    if (!slip.receipt)
        slip.lines.append({QStringLiteral("رقم وصل المذخر"),
                           v.extNo && !v.extNo->isEmpty() ? *v.extNo : kVouchersNone, true});
    if (v.note && !v.note->isEmpty())
        slip.lines.append({QStringLiteral("الملاحظة"), *v.note, false});
    slip.lines.append({QStringLiteral("طريقة التسديد"), QStringLiteral("نقد"), false});
    slip.lines.append({QStringLiteral("التاريخ"), vouchersDate(v.occurredAt), true});
    slip.lines.append({QStringLiteral("الوقت"), clock(v.occurredAt.time()), true});
    slip.lines.append({QStringLiteral("المستخدم"),
                       v.userName && !v.userName->isEmpty() ? *v.userName : kVouchersNone, false});
    // The amount is shown without its sign and the colour carries the difference: 25,000 is not
    // green, while 0 and -5,000 are, the latter reading "5,000".
    const std::int64_t after = v.balanceAfterIqd;
    slip.balanceAfter = Iqd::format(after < 0 ? -after : after);
    slip.balanceGreen = after < 1;
    // A voided voucher offers neither action, whatever the rights; otherwise each action follows
    // its own right.
    slip.editShown = !v.voided && s.mayEdit;
    slip.voidShown = !v.voided && s.mayVoid;
    return slip;
}

// The list and the chosen voucher are worked out once and shared by the rows and the slip, so the
// highlighted row and the slip can't disagree.
VouchersPageView of(const VouchersPageSources& s, const VouchersPageInput& in) {
    VouchersPageView view;
    view.moneyIn = Iqd::format(s.totals.moneyInIqd);
    view.moneyOut = Iqd::format(s.totals.moneyOutIqd);
    view.customerDebt = Iqd::format(s.customerDebtIqd);
    view.supplierOwed = Iqd::format(s.supplierOwedIqd);
    view.filter = in.filter;
    view.search = in.search;
    view.newEnabled = s.mayReceive || s.mayPay;

    const QList<Voucher> list = listed(s, in);
    const std::optional<Voucher> chosen = selected(list, in);
    if (list.isEmpty()) {
        // No rows can mean two things. Without an answer from the list the page is loading; with
        // one it is really empty, and the text explains why, a typed search taking precedence over
        // the filter.
        if (!s.listed) {
            view.loading = true;
        } else {
            view.emptyTitle = QStringLiteral("لا توجد وصولات");
            if (!in.search.trimmed().isEmpty())
                view.emptyText = QStringLiteral("لا يوجد وصل مطابق للبحث");
            else if (in.filter == VoucherDirection::receipt)
                view.emptyText = QStringLiteral("لم يُسجَّل أي قبض بعد");
            else if (in.filter == VoucherDirection::payment)
                view.emptyText = QStringLiteral("لم يُسجَّل أي دفع بعد");
            else
                view.emptyText = QStringLiteral("لم يُسجَّل أي وصل بعد");
        }
    }
    for (const Voucher& v : list) {
        VoucherRowView row;
        row.id = v.id;
        row.docNo = v.docNo;
        row.voided = v.voided.has_value();
        row.partyUnknown = v.partyName.isEmpty();
        row.party = row.partyUnknown ? kVouchersUnknownParty : v.partyName;
        // Joining a list puts the separator between two parts only, so a number or a note alone
        // gets no stray dot.
        QStringList under;
        if (v.extNo && !v.extNo->isEmpty())
            under.append(*v.extNo);
        if (v.note && !v.note->isEmpty())
            under.append(*v.note);
        row.partyLine = under.join(QStringLiteral(" · "));
        // The direction also decides the sign below: a payment of 10,000 is negated to -10,000,
        // and 0 stands in where the checked negation gives no value.
        row.receipt = v.direction == VoucherDirection::receipt;
        // Cash in reads "+", cash out "−"; a voucher of nothing has no sign.
        row.amount = figureText(row.receipt ? v.amountIqd : checked::neg(v.amountIqd).value_or(0),
                                {.plus = true});
        row.date = vouchersDate(v.occurredAt);
        // Compared with the voucher actually chosen, not with the stored id, so the fallback row
        // is highlighted too.
        row.selected = chosen && chosen->id == v.id;
        view.rows.append(row);
    }
    if (chosen)
        view.slip = slipOf(*chosen, s);
    return view;
}

QString gateClosedText() {
    return QStringLiteral("افتح وردية على هذه النقطة أولاً — التعديل والإلغاء يُسجَّلان في جلسة اليوم");
}

}  // namespace vouchers_page

// Each key is kept beside the subscription opened for it, which lets follow() see whether that
// subscription still fits. Both keys start empty, so the first follow() always subscribes to the
// list. The fixed ones stay for the holder's lifetime.
struct VouchersPageViewHolder::Subscriptions {
    std::optional<VoucherListKey> listKey;
    ProviderSubscription list;
    std::optional<VoucherSearchKey> searchKey;
    ProviderSubscription search;
    std::vector<ProviderSubscription> fixed;
};

// m_subs must exist before the first listen, because the callbacks reach it through refresh() and
// are asked to fire immediately. Early refreshes therefore work with sources that are still partly
// at their defaults.
VouchersPageViewHolder::VouchersPageViewHolder(ProviderContainer& container, QObject* parent)
    : StateHolder(VouchersPageView{}, parent),
      m_container(container),
      m_subs(std::make_unique<Subscriptions>()) {
    // The pointer to member lets one lambda serve all four rights. The callback copies the pointer
    // and this, so it doesn't depend on the local lambda after the constructor ends.
    const auto can = [this](Permission p, bool VouchersPageSources::*field) {
        m_subs->fixed.push_back(m_container.listen(canProvider(p),
                                                   [this, field](bool held) {
                                                       m_sources.*field = held;
                                                       refresh();
                                                   },
                                                   {.fireImmediately = true}));
    };
    can(Permission::manageParties, &VouchersPageSources::mayEdit);
    can(Permission::manageParties, &VouchersPageSources::mayPay);
    can(Permission::voidVoucher, &VouchersPageSources::mayVoid);
    can(Permission::sell, &VouchersPageSources::mayReceive);
    m_subs->fixed.push_back(container.listen(voucherTotalsProvider,
                                             [this](const AsyncValue<VoucherTotals>& totals) {
                                                 // Without a value the totals fall back to their
                                                 // defaults rather than keeping the previous figures.
                                                 m_sources.totals = totals.valueOr({});
                                                 refresh();
                                             },
                                             {.fireImmediately = true}));
    m_subs->fixed.push_back(
        container.listen(customerSummariesProvider,
                         [this](const AsyncValue<QList<CustomerSummary>>& rows) {
                             // Credit balances are skipped, so one customer's credit doesn't hide
                             // another's debt: 5,000, -2,000 and 3,000 give 8,000, not 6,000.
                             std::int64_t sum = 0;
                             for (const CustomerSummary& c : rows.valueOr({}))
                                 sum += c.debtIqd >= 1 ? c.debtIqd : 0;
                             m_sources.customerDebtIqd = sum;
                             refresh();
                         },
                         {.fireImmediately = true}));
    m_subs->fixed.push_back(
        container.listen(supplierSummariesProvider,
                         [this](const AsyncValue<QList<SupplierSummary>>& rows) {
                             // The same rule for suppliers: balances of zero or less add nothing
                             // to what is owed.
                             std::int64_t sum = 0;
                             for (const SupplierSummary& c : rows.valueOr({}))
                                 sum += c.balanceIqd >= 1 ? c.balanceIqd : 0;
                             m_sources.supplierOwedIqd = sum;
                             refresh();
                         },
                         {.fireImmediately = true}));
    refresh();
}

// Defined here because destroying the unique_ptr needs the complete Subscriptions type, which the
// header merely declares.
VouchersPageViewHolder::~VouchersPageViewHolder() = default;

// Runs on each refresh, so it must do nothing when the keys are unchanged. Typing changes the
// search key alone and leaves the list's subscription in place; a new filter changes the list key,
// and the search key too while a search is typed.
void VouchersPageViewHolder::follow() {
    Subscriptions& s = *m_subs;
    const VoucherListKey listKey{m_in.filter, 200};
    if (s.listKey != listKey) {
        // The key is stored before listening. A callback fired from inside listen() refreshes
        // again, and with the old key still in place it would subscribe once more.
        s.listKey = listKey;
        // Rows of the previous filter must not appear under the new one; until the new list
        // answers, the page counts as loading.
        m_sources.listed.reset();
        s.list = m_container.listen(vouchersProvider(listKey),
                                    [this](const AsyncValue<QList<Voucher>>& rows) {
                                        // A state without a value leaves the rows already held
                                        // untouched.
                                        if (const auto* held = rows.valueOrNull())
                                            m_sources.listed = *held;
                                        refresh();
                                    },
                                    {.fireImmediately = true});
    }
    // Trimming first means "ab" and "ab " share a key and don't start a second search.
    const QString text = m_in.search.trimmed();
    const std::optional<VoucherSearchKey> searchKey =
        text.isEmpty() ? std::nullopt : std::optional(VoucherSearchKey{text, m_in.filter, 200});
    if (s.searchKey != searchKey) {
        s.searchKey = searchKey;
        // Results for the earlier text must not pass for the new one. With them cleared, listed()
        // goes back to narrowing the loaded rows until the answer comes.
        m_sources.searched.reset();
        s.search = {};
        if (searchKey) {
            s.search = m_container.listen(voucherSearchProvider(*searchKey),
                                          [this](const AsyncValue<QList<Voucher>>& rows) {
                                              if (const auto* held = rows.valueOrNull())
                                                  m_sources.searched = *held;
                                              refresh();
                                          },
                                          {.fireImmediately = true});
        }
    }
}

void VouchersPageViewHolder::refresh() {
    refreshFollowing([this] { follow(); }, [this] { return vouchers_page::of(m_sources, m_in); });
}

void VouchersPageViewHolder::setSearch(const QString& text) {
    m_in.search = text;
    refresh();
}

// Clearing the selection lets the slip move to the first voucher of the newly filtered list.
void VouchersPageViewHolder::setFilter(std::optional<VoucherDirection> filter) {
    m_in.filter = filter;
    m_in.selectedId.reset();
    refresh();
}

void VouchersPageViewHolder::select(const QString& id) {
    m_in.selectedId = id;
    refresh();
}

// With no filter set both directions are already listed, so it stays unset. The filter is assigned
// directly because setFilter() would also clear the selection. Until the list includes the new
// voucher, selected() shows the first row.
void VouchersPageViewHolder::showSaved(VoucherDirection direction, const QString& id) {
    if (m_in.filter)
        m_in.filter = direction;
    m_in.selectedId = id;
    refresh();
}

}  // namespace velora
