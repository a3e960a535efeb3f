/*
 * Builds the parties page, with its customer, supplier and representative tabs, as one view value
 * that is ready to draw. The holder's setters change the page input and call refresh, which first
 * settles whose invoices are followed, then reads the providers, then hands sources and input to
 * the view builder, and publishes the result. The builder works from its arguments alone:
 * formatted rows are made once per list and day, and search, filter and sort then pick among them.
 * The invoice step must come before the read, because the read looks up invoices under the
 * customer id which that step stored. The add menu stands apart and reveals its items one after
 * another.
 */
#include "features/parties/application/parties_page_view.h"

#include "core/session/permission_providers.h"
#include "core/session/session_providers.h"
#include "core/utils/clock.h"
#include "data/parties/party_providers.h"
#include "data/parties/rep_bonus_providers.h"
#include "data/parties/rep_providers.h"
#include "domain/common/initials.h"
#include "domain/common/iqd.h"
#include "domain/common/matches_search.h"
#include "kit/text/figure_text.h"

#include <QHash>

#include <algorithm>

namespace velora {

namespace {

// Stands in for a missing or non-positive figure in the rows and drawers. The static is built on
// the first call and handed out by reference, so callers share one string.
const QString& partiesDash() {
    static const QString dash(QChar(0x2014));
    return dash;
}

// Drops the sign: -5000 is shown as 5000. The drawers choose the tone from the signed amount, so
// the direction of a balance shows in its ink and not in its digits.
QString partiesMagnitude(std::int64_t amount) {
    return Iqd::format(amount < 0 ? -amount : amount);
}

QString partiesIsoDate(const QDate& date) {
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

// Negative balances are left out, so one party's credit does not reduce what others owe: 500, -200
// and 300 give 800, not 600.
std::int64_t partiesPositiveSum(const QList<std::int64_t>& values) {
    std::int64_t sum = 0;
    for (std::int64_t v : values) {
        if (v > 0)
            sum += v;
    }
    return sum;
}

// Folds the typed search once per view: "  Ali " becomes "ali", and blanks alone become an empty
// query.
QString partiesFolded(const QString& text) {
    return text.trimmed().toLower();
}

// `today` may be an invalid date, which is how rowsOf passes an unknown day; the row is then
// complete except for its late mark.
CustomerRowView partiesCustomerRow(const CustomerSummary& c, const QDate& today) {
    CustomerRowView row;
    row.customer = c;
    row.initials = initialsOf(c.name);
    row.kindLabel = customer_kind::label(c.kind);
    row.visits = Iqd::format(c.visits);
    row.spent = Iqd::format(c.spentIqd);
    // Zero and negative debts both take this branch, so a customer in credit shows the dash.
    if (c.debtIqd < 1) {
        row.debt = partiesDash();
        row.debtInk = Tone::muted;
    } else {
        row.debt = Iqd::format(c.debtIqd);
        row.debtInk = Tone::warn;
        // isLate is true only when daysOwing has a value, which is what makes the dereference
        // below valid. Keep the two together if either condition changes.
        if (today.isValid() && parties_page::isLate(c, today)) {
            row.late = QStringLiteral("متأخر ") + QString::number(*c.daysOwing(today)) +
                       QStringLiteral(" يوم");
        }
    }
    // The time is moved to local time before the date is cut out of it; otherwise a visit shortly
    // after local midnight could show under the neighbouring day. The row shows month and day
    // without the year, while the drawer shows the full date.
    row.lastVisit = c.lastVisitAt
                        ? c.lastVisitAt->toLocalTime().date().toString(QStringLiteral("MM-dd"))
                        : partiesDash();
    return row;
}

SupplierRowView partiesSupplierRow(const SupplierSummary& s) {
    SupplierRowView row;
    row.supplier = s;
    // A city that is absent and one that is an empty string look the same here: both give the
    // dash.
    row.city = s.city && !s.city->isEmpty() ? *s.city : partiesDash();
    row.orders = Iqd::format(s.orderCount);
    if (s.balanceIqd < 1) {
        row.balance = partiesDash();
        row.balanceInk = Tone::muted;
    } else {
        row.balance = Iqd::format(s.balanceIqd);
        row.balanceInk = Tone::warn;
    }
    row.rating =
        s.rating == SupplierRating::unrated ? partiesDash() : supplier_rating::wire(s.rating);
    return row;
}

// Scans the whole list of open commitments for one representative, so the tab costs
// representatives times commitments. Goods and cash are summed apart because pieces and money
// cannot be added: remainders of 5 pieces, 2 pieces and 250,000 in cash give 7 pieces and 250,000.
RepRowView partiesRepRow(const Rep& rep, const QList<BonusCommitment>& open,
                         const std::optional<QDate>& today) {
    RepRowView row;
    row.rep = rep;
    row.company = rep.company && !rep.company->isEmpty() ? *rep.company : partiesDash();
    row.phone = rep.phone && !rep.phone->isEmpty() ? *rep.phone : partiesDash();
    std::int64_t pieces = 0;
    std::int64_t cash = 0;
    std::int64_t late = 0;
    for (const BonusCommitment& c : open) {
        if (c.repId != rep.id)
            continue;
        if (c.isGoods())
            pieces += c.remaining();
        else
            cash += c.remaining();
        // Without a known day nothing counts as late, though the owed sums are still made. Goods
        // and cash commitments share this one counter.
        if (today && c.ageOn(*today) == BonusAge::late)
            ++late;
    }
    // A total of zero leaves its field as the row was constructed, so no "0" is written. The same
    // holds for the cash and late fields below.
    if (pieces > 0)
        row.owedPieces = Iqd::format(pieces) + QStringLiteral(" قطعة");
    if (cash > 0)
        row.owedCash = figureText(cash, {.currency = true});
    if (late > 0)
        row.late = Iqd::format(late);
    return row;
}

// Takes the full customer list and not the filtered one, so the figures at the top stay put while
// the user searches or filters. The last figure carries the total first and the debtors in the
// field after it: 3 debtors among 12 customers give "12", then "3".
QList<PartiesStat> partiesCustomerStats(const QList<CustomerSummary>& all) {
    std::int64_t spent = 0;
    QList<std::int64_t> debts;
    std::int64_t debtors = 0;
    for (const CustomerSummary& c : all) {
        spent += c.spentIqd;
        debts.append(c.debtIqd);
        if (c.debtIqd > 0)
            ++debtors;
    }
    // Since the sum skips negatives, it is at least 1 exactly when some customer has a debt, and
    // that is the condition for the warning tones below.
    const std::int64_t owed = partiesPositiveSum(debts);
    return {
        {QStringLiteral("إجمالي المبيعات"), Iqd::format(spent), std::nullopt, QStringLiteral("د.ع"),
         PosIcon::wallet, Tone::ok, std::nullopt},
        {QStringLiteral("ديون مستحقة"), Iqd::format(owed), std::nullopt, QStringLiteral("د.ع"),
         PosIcon::alert, owed >= 1 ? Tone::warn : Tone::plain,
         owed >= 1 ? std::optional(Tone::danger) : std::nullopt},
        {QStringLiteral("المدينون / الكل"), Iqd::format(all.size()), Iqd::format(debtors),
         QString(), PosIcon::user, Tone::plain, std::nullopt},
    };
}

// Works like the customer figures: the full list, positive balances only, and the total before the
// number of suppliers with an open balance.
QList<PartiesStat> partiesSupplierStats(const QList<SupplierSummary>& all) {
    std::int64_t orders = 0;
    QList<std::int64_t> balances;
    std::int64_t open = 0;
    for (const SupplierSummary& s : all) {
        orders += s.orderCount;
        balances.append(s.balanceIqd);
        if (s.balanceIqd > 0)
            ++open;
    }
    const std::int64_t owed = partiesPositiveSum(balances);
    return {
        {QStringLiteral("قوائم الشراء"), Iqd::format(orders), std::nullopt, QString(), PosIcon::buy,
         Tone::plain, std::nullopt},
        {QStringLiteral("ديون للمذاخر"), Iqd::format(owed), std::nullopt, QStringLiteral("د.ع"),
         PosIcon::wallet, owed >= 1 ? Tone::warn : Tone::plain, std::nullopt},
        {QStringLiteral("برصيد مفتوح / الكل"), Iqd::format(all.size()), Iqd::format(open),
         QString(), PosIcon::alert, Tone::plain, std::nullopt},
    };
}

QList<PartiesStat> partiesRepStats(const PartiesPageSources& s) {
    // Counts active representatives, whereas the page's tab count takes the whole list: with 5
    // representatives of whom 2 are inactive, this figure is 3 and the tab count 5.
    const auto active =
        std::count_if(s.reps.begin(), s.reps.end(), [](const Rep& r) { return r.active; });
    return {
        {QStringLiteral("عدد المندوبين"), Iqd::format(active), std::nullopt, QString(),
         PosIcon::users, Tone::accent, std::nullopt},
        {QStringLiteral("مندوبون مدينون"), Iqd::format(s.counts.reps), std::nullopt, QString(),
         PosIcon::gift, Tone::plain, std::nullopt},
        {QStringLiteral("قطع بالذمة"), Iqd::format(s.counts.owedPieces), std::nullopt, QString(),
         PosIcon::box, Tone::plain, std::nullopt},
        {QStringLiteral("مبالغ بالذمة"), Iqd::format(s.counts.owedIqd), std::nullopt,
         QStringLiteral("د.ع"), PosIcon::wallet,
         s.openCommitments.isEmpty() ? Tone::plain : Tone::warn, std::nullopt, false},
    };
}

// For a list that has entries of which none passed the search and filters. A list with no entries
// gets its own text, which invites the user to add the first one.
PartiesEmpty partiesNoResults(PosIcon icon) {
    return {icon, QStringLiteral("لا توجد نتائج"),
            QStringLiteral("جرّب تعديل البحث أو إزالة الفلاتر")};
}

}  // namespace

namespace parties_page {

// There is no default case, so a compiler that checks enum switches can point here when a tab is
// added. The return after the switch covers a value outside the enum.
QString tabLabel(PartiesTab tab) {
    switch (tab) {
        case PartiesTab::customer:
            return QStringLiteral("العملاء");
        case PartiesTab::supplier:
            return QStringLiteral("المذاخر");
        case PartiesTab::rep:
            return QStringLiteral("المندوبون");
    }
    return {};
}

PosIcon tabIcon(PartiesTab tab) {
    switch (tab) {
        case PartiesTab::customer:
            return PosIcon::users;
        case PartiesTab::supplier:
            return PosIcon::building;
        case PartiesTab::rep:
            return PosIcon::gift;
    }
    return PosIcon::users;
}

// The limit is inclusive: with overdueDays at 30, a debt is late on day 30 and not on day 29. A
// customer without a positive debt, or for whom daysOwing gives no value, is not late.
bool isLate(const CustomerSummary& customer, const QDate& today) {
    if (customer.debtIqd <= 0)
        return false;
    const auto days = customer.daysOwing(today);
    return days && *days >= customer.overdueDays;
}

// A type outside these four gets the general word for a document, so an unfamiliar one still has a
// readable label.
QString docWord(const QString& docType) {
    if (docType == QStringLiteral("sale"))
        return QStringLiteral("فاتورة بيع");
    if (docType == QStringLiteral("sale_return"))
        return QStringLiteral("إرجاع");
    if (docType == QStringLiteral("purchase"))
        return QStringLiteral("فاتورة شراء");
    if (docType == QStringLiteral("purchase_return"))
        return QStringLiteral("إرجاع للمذخر");
    return QStringLiteral("مستند");
}

// Whatever is neither credit nor mixed reads as cash, an empty or unfamiliar method included.
QString paymentWord(const QString& paymentMethod) {
    if (paymentMethod == QStringLiteral("credit"))
        return QStringLiteral("آجل");
    if (paymentMethod == QStringLiteral("mixed"))
        return QStringLiteral("مختلط");
    return QStringLiteral("نقد");
}

PartiesInvoiceRow invoiceRow(const PartyInvoice& invoice) {
    PartiesInvoiceRow row;
    row.docNo = invoice.docNo;
    row.kind =
        docWord(invoice.docType) + QStringLiteral(" · ") + paymentWord(invoice.paymentMethod);
    // The suffix catches both sale_return and purchase_return. A return with a total of 25,000
    // becomes -25,000, and the negative sign then selects the warning ink below; zero keeps the
    // accent ink.
    const std::int64_t amount =
        invoice.docType.endsWith(QStringLiteral("_return")) ? -invoice.totalIqd : invoice.totalIqd;
    row.amount = figureText(amount);
    row.ink = amount < 0 ? Tone::warn : Tone::accent;
    row.date = partiesIsoDate(invoice.occurredAt.toLocalTime().date());
    return row;
}

// `invoices` has three meanings: no value is still loading, an empty list is a customer without
// invoices, and a filled list is shown. Just the first two set a line of text, so a filled list
// leaves that line unset.
CustomerDrawerView customerDrawer(const CustomerSummary& c,
                                  const std::optional<QList<PartyInvoice>>& invoices) {
    CustomerDrawerView d;
    d.customer = c;
    d.initials = initialsOf(c.name);
    if (c.phone && !c.phone->isEmpty())
        d.phone = c.phone;
    d.kindLabel = customer_kind::label(c.kind);
    // A debt below 1 is muted but still printed as a number, unlike in the row: zero reads as 0
    // here and as a dash there.
    d.figures = {
        {QStringLiteral("إجمالي المشتريات"), Iqd::format(c.spentIqd), Tone::ok},
        {QStringLiteral("الدين الحالي"), partiesMagnitude(c.debtIqd),
         c.debtIqd < 1 ? Tone::muted : Tone::warn},
        {QStringLiteral("عدد الزيارات"), Iqd::format(c.visits), Tone::plain},
        {QStringLiteral("آخر زيارة"),
         c.lastVisitAt ? partiesIsoDate(c.lastVisitAt->toLocalTime().date()) : partiesDash(),
         Tone::plain},
    };
    // A list still on its way is not an empty one.
    d.invoicesLoading = !invoices.has_value();
    if (invoices) {
        for (const PartyInvoice& invoice : *invoices)
            d.invoices.append(invoiceRow(invoice));
    }
    if (d.invoicesLoading)
        d.invoicesLine = QStringLiteral("جارٍ تحميل الفواتير…");
    else if (d.invoices.isEmpty())
        d.invoicesLine = QStringLiteral("لا توجد فواتير مسجلة لهذا العميل");
    return d;
}

SupplierDrawerView supplierDrawer(const SupplierSummary& s) {
    SupplierDrawerView d;
    d.supplier = s;
    if (s.phone && !s.phone->isEmpty())
        d.phone = s.phone;
    if (s.rating != SupplierRating::unrated)
        d.ratingPill = QStringLiteral("تقييم ") + supplier_rating::wire(s.rating);
    if (s.city && !s.city->isEmpty())
        d.city = s.city;
    // The city figure reads d.city, so the assignment above has to come first. Payment terms of 0
    // days read as cash, and another number, such as 30, reads as credit with that many days. A
    // supplier balance below 1 takes the ok tone, where the customer drawer uses the muted one.
    d.figures = {
        {QStringLiteral("الرصيد المستحق"), partiesMagnitude(s.balanceIqd),
         s.balanceIqd < 1 ? Tone::ok : Tone::warn},
        {QStringLiteral("عدد قوائم الشراء"), Iqd::format(s.orderCount), Tone::plain},
        {QStringLiteral("المدينة"), d.city ? *d.city : partiesDash(), Tone::plain},
        {QStringLiteral("طريقة التعامل"),
         s.paymentTermsDays == 0 ? QStringLiteral("نقد")
                                 : QStringLiteral("آجل ") + QString::number(s.paymentTermsDays) +
                                       QStringLiteral(" يوم"),
         Tone::plain},
    };
    return d;
}

// Formats the customers and suppliers in list order, without looking at search, filter or sort.
// That is why the result can be kept and reused while the user types. Representative rows are not
// made here, because they also depend on the open commitments.
PartiesRows rowsOf(const QList<CustomerSummary>& customers, const QList<SupplierSummary>& suppliers,
                   const std::optional<QDate>& today) {
    PartiesRows rows;
    // A missing day becomes an invalid QDate, which the customer row checks before it marks a debt
    // as late.
    const QDate day = today.value_or(QDate());
    rows.customers.reserve(customers.size());
    for (const CustomerSummary& c : customers)
        rows.customers.append(partiesCustomerRow(c, day));
    rows.suppliers.reserve(suppliers.size());
    for (const SupplierSummary& x : suppliers)
        rows.suppliers.append(partiesSupplierRow(x));
    return rows;
}

PartiesPageView of(const PartiesPageSources& s, const PartiesPageInput& in) {
    PartiesPageView v;
    v.tab = in.tab;
    v.title = tabLabel(in.tab);
    v.icon = tabIcon(in.tab);
    // These counts come from the full lists, so a search does not change them.
    v.counts = {static_cast<std::int64_t>(s.customers.size()),
                static_cast<std::int64_t>(s.suppliers.size()),
                static_cast<std::int64_t>(s.reps.size())};
    v.mayManage = s.mayManage;
    v.search = in.search;
    v.sort = in.sort;
    v.debtOnly = in.debtOnly;
    const QString query = partiesFolded(in.search);
    // Holds a share of the rows until the function returns. The pointer lists below point into
    // this object, so it must outlive them.
    std::shared_ptr<const PartiesRows> all = s.rows;
    // Rows are made here when the caller brought none. The representative tab does not use them,
    // so there `all` may stay null and must not be dereferenced.
    if (!all && in.tab != PartiesTab::rep)
        all = std::make_shared<const PartiesRows>(rowsOf(s.customers, s.suppliers, s.today));

    switch (in.tab) {
        case PartiesTab::customer: {
            v.stats = partiesCustomerStats(s.customers);
            v.sortLabels = {QStringLiteral("ترتيب: المبيعات"), QStringLiteral("ترتيب: الدين"),
                            QStringLiteral("ترتيب: الاسم")};
            v.kind = in.kind;
            v.chipLabel = QStringLiteral("عليه دين");
            // Filtering and sorting move pointers, and a row is copied just once, when it goes
            // into the view.
            QList<const CustomerRowView*> rows;
            rows.reserve(all->customers.size());
            for (const CustomerRowView& row : all->customers) {
                const CustomerSummary& c = row.customer;
                if (in.kind && c.kind != *in.kind)
                    continue;
                if (in.debtOnly && c.debtIqd <= 0)
                    continue;
                if (!matchesSearch(query, {c.name, c.phone}))
                    continue;
                rows.append(&row);
            }
            // The sort is stable, so customers who compare equal keep the order of the source
            // list. Value and balance run from high to low. Names run upwards by QString's own
            // comparison, which goes by character code and not by the rules of a language.
            std::stable_sort(rows.begin(), rows.end(),
                             [&](const CustomerRowView* x, const CustomerRowView* y) {
                                 const CustomerSummary& a = x->customer;
                                 const CustomerSummary& b = y->customer;
                                 switch (in.sort) {
                                     case PartiesSort::value:
                                         return a.spentIqd > b.spentIqd;
                                     case PartiesSort::balance:
                                         return a.debtIqd > b.debtIqd;
                                     case PartiesSort::name:
                                         return a.name < b.name;
                                 }
                                 return false;
                             });
            v.customers.reserve(rows.size());
            for (const CustomerRowView* row : rows) {
                // The drawer opens only if the chosen customer is still among the filtered rows.
                // Its index is the list size just before the append, so the third row gets 2. A
                // customer hidden by a filter stays chosen in the input, and the drawer returns
                // together with the row.
                if (in.openId && row->customer.id == *in.openId) {
                    v.openRow = static_cast<int>(v.customers.size());
                    v.customerDrawer = customerDrawer(row->customer, s.openInvoices);
                }
                v.customers.append(*row);
            }
            if (v.customers.isEmpty()) {
                // Tells a page without customers from a search without hits, because the advice
                // differs: add a customer, or loosen the filters.
                v.empty = s.customers.isEmpty()
                              ? PartiesEmpty{PosIcon::users, QStringLiteral("لا يوجد عملاء"),
                                             QStringLiteral("أضف أول عميل لربط الفواتير الآجلة به")}
                              : partiesNoResults(PosIcon::users);
            }
            break;
        }
        case PartiesTab::supplier: {
            v.stats = partiesSupplierStats(s.suppliers);
            v.sortLabels = {QStringLiteral("ترتيب: قوائم الشراء"), QStringLiteral("ترتيب: الرصيد"),
                            QStringLiteral("ترتيب: الاسم")};
            // Customer kinds do not apply to suppliers, so the kind choice is hidden and the
            // input's kind is not consulted in this tab.
            v.showKind = false;
            v.chipLabel = QStringLiteral("علينا رصيد");
            QList<const SupplierRowView*> rows;
            rows.reserve(all->suppliers.size());
            for (const SupplierRowView& row : all->suppliers) {
                const SupplierSummary& x = row.supplier;
                if (in.debtOnly && x.balanceIqd <= 0)
                    continue;
                if (!matchesSearch(query, {x.name, x.phone}))
                    continue;
                rows.append(&row);
            }
            // The same sort choices serve both tabs, but for a supplier "value" means the number
            // of purchase orders, as the labels above say, and not an amount of money.
            std::stable_sort(rows.begin(), rows.end(),
                             [&](const SupplierRowView* x, const SupplierRowView* y) {
                                 const SupplierSummary& a = x->supplier;
                                 const SupplierSummary& b = y->supplier;
                                 switch (in.sort) {
                                     case PartiesSort::value:
                                         return a.orderCount > b.orderCount;
                                     case PartiesSort::balance:
                                         return a.balanceIqd > b.balanceIqd;
                                     case PartiesSort::name:
                                         return a.name < b.name;
                                 }
                                 return false;
                             });
            v.suppliers.reserve(rows.size());
            for (const SupplierRowView* row : rows) {
                // Same rule as for customers: the index is taken before the append, and a supplier
                // who was filtered out has no drawer. This drawer is built from the summary alone
                // and needs no further loading.
                if (in.openId && row->supplier.id == *in.openId) {
                    v.openRow = static_cast<int>(v.suppliers.size());
                    v.supplierDrawer = supplierDrawer(row->supplier);
                }
                v.suppliers.append(*row);
            }
            if (v.suppliers.isEmpty()) {
                v.empty =
                    s.suppliers.isEmpty()
                        ? PartiesEmpty{PosIcon::building, QStringLiteral("لا توجد مذاخر"),
                                       QStringLiteral("أضف أول مذخر لتتمكن من إدخال قوائم الشراء")}
                        : partiesNoResults(PosIcon::building);
            }
            break;
        }
        case PartiesTab::rep: {
            v.stats = partiesRepStats(s);
            // With the filters hidden, representatives are listed in source order, and search,
            // sort and the debt filter have no effect on them. An empty list here therefore means
            // that there are no representatives, and the "no results" text is not needed.
            v.showFilters = false;
            v.showKind = false;
            for (const Rep& rep : s.reps)
                v.reps.append(partiesRepRow(rep, s.openCommitments, s.today));
            if (v.reps.isEmpty()) {
                v.empty = PartiesEmpty{
                    PosIcon::gift, QStringLiteral("لا يوجد مندوبون"),
                    QStringLiteral("المندوب يمثّل شركة مصنّعة وهو من يَعِد بالبونص — أضِف أول "
                                   "واحد من «مندوب جديد»")};
            }
            break;
        }
    }
    return v;
}

}  // namespace parties_page

// ---- The add menu ---------------------------------------------------------

PartiesAddMenu::PartiesAddMenu(Clock& clock, QObject* parent) : QObject(parent), m_clock(clock) {}

PartiesAddMenu::~PartiesAddMenu() = default;

// Opening shows the first item at once and the second and third after delays of 50 and 100.
// Closing hides all three together. The pending calls are cleared first, so those of an earlier
// opening are not kept beside the new ones.
void PartiesAddMenu::setOpen(bool open) {
    m_pending.clear();
    m_open = open;
    m_shown = {open, false, false};
    if (open) {
        for (int item = 1; item < 3; ++item) {
            m_pending.append(m_clock.callAfter(item * 50, this, [this, item] {
                // A call that still arrives after the menu was closed must not reveal its item.
                if (!m_open)
                    return;
                m_shown[item] = true;
                emit changed();
            }));
        }
    }
    emit changed();
}

// ---- The holder -----------------------------------------------------------

PartiesPageViewHolder::PartiesPageViewHolder(ProviderContainer& container, QObject* parent)
    : StateHolder<PartiesPageView>(PartiesPageView{}, parent), m_container(container) {
    // The listener ignores the value it is given, because refresh reads every source again. A
    // change in one provider thus rebuilds the page from a single consistent set of inputs. A new
    // source used in read() needs its own line here, or the page will not follow it.
    auto redraw = [this](const auto&) { refresh(); };
    container.listen(customerSummariesProvider, this, redraw);
    container.listen(supplierSummariesProvider, this, redraw);
    container.listen(repsProvider, this, redraw);
    container.listen(openBonusCommitmentsProvider, this, redraw);
    container.listen(bonusTodayProvider, this, redraw);
    container.listen(bonusWorklistCountsProvider, this, redraw);
    container.listen(canProvider(Permission::manageParties), this, redraw);
    // The holder starts with a blank view; this call replaces it with the first real one before
    // the constructor ends.
    refresh();
}

void PartiesPageViewHolder::setSearch(const QString& text) {
    m_input.search = text;
    refresh();
}

// The open row and the customer kind belong to the tab being left, so they are cleared. Search,
// sort and the debt filter carry over to the next tab.
void PartiesPageViewHolder::switchTab(PartiesTab tab) {
    m_input.tab = tab;
    m_input.openId.reset();
    m_input.kind.reset();
    refresh();
}

void PartiesPageViewHolder::setSort(PartiesSort sort) {
    m_input.sort = sort;
    refresh();
}

void PartiesPageViewHolder::setKind(std::optional<CustomerKind> kind) {
    m_input.kind = kind;
    refresh();
}

void PartiesPageViewHolder::toggleDebtOnly() {
    m_input.debtOnly = !m_input.debtOnly;
    refresh();
}

// A second tap on the open row closes it; a tap on another row moves the drawer there. An unset
// openId equals no id, so the first tap opens.
void PartiesPageViewHolder::tapRow(const QString& id) {
    if (m_input.openId == id)
        m_input.openId.reset();
    else
        m_input.openId = id;
    refresh();
}

// Keeps one invoice subscription at most, for the customer whose row is open in the customer tab.
// An open supplier row, another tab or a closed drawer leaves `want` empty and ends the
// subscription.
void PartiesPageViewHolder::followInvoices() {
    std::optional<QString> want;
    if (m_input.tab == PartiesTab::customer && m_input.openId)
        want = m_input.openId;
    // refresh runs this on each change, including those from the invoice listener itself. Without
    // the early return, each arrival of invoices would subscribe anew.
    if (want == m_invoicesFor)
        return;
    // Stored before listening, so a refresh started by the new listener finds the id already
    // matching and returns above.
    m_invoicesFor = want;
    m_invoices = ProviderSubscription();
    if (want) {
        m_invoices = m_container.listen(partyInvoicesProvider(PartyKey{PartyKind::customer, *want}),
                                        [this](const auto&) { refresh(); });
    }
}

// Gathers the current values for one view. A list that has no value yet counts as empty, so the
// page can be drawn before the providers have answered.
PartiesPageSources PartiesPageViewHolder::read() {
    PartiesPageSources s;
    s.customers = m_container.read(customerSummariesProvider).valueOr({});
    s.suppliers = m_container.read(supplierSummariesProvider).valueOr({});
    s.reps = m_container.read(repsProvider).valueOr({});
    s.openCommitments = m_container.read(openBonusCommitmentsProvider).valueOr({});
    s.counts = m_container.read(bonusWorklistCountsProvider);
    s.today = m_container.read(bonusTodayProvider);
    s.mayManage = m_container.read(canProvider(Permission::manageParties));
    // The rows are made again only when a list or the day changed: a list
    // that did not change is the same shared copy.
    if (!m_rows || !s.customers.isSharedWith(m_rowsCustomers) ||
        !s.suppliers.isSharedWith(m_rowsSuppliers) || s.today != m_rowsToday) {
        m_rows = std::make_shared<const PartiesRows>(
            parties_page::rowsOf(s.customers, s.suppliers, s.today));
        // These copies are the key for the next comparison and must change together with m_rows.
        // Holding them also keeps the shared list data alive, so its address cannot be reused by
        // another list and mistaken for the same one.
        m_rowsCustomers = s.customers;
        m_rowsSuppliers = s.suppliers;
        m_rowsToday = s.today;
    }
    s.rows = m_rows;
    // m_invoicesFor was set by followInvoices just before. While the invoices are loading,
    // openInvoices stays unset and the drawer shows its loading line; an error gives an empty
    // list, which ends that state.
    if (m_invoicesFor) {
        const auto invoices =
            m_container.read(partyInvoicesProvider(PartyKey{PartyKind::customer, *m_invoicesFor}));
        if (const auto* list = invoices.valueOrNull())
            s.openInvoices = *list;
        else if (invoices.hasError())
            s.openInvoices = QList<PartyInvoice>{};
    }
    return s;
}

void PartiesPageViewHolder::refresh() {
    // Must precede read(), which would otherwise fetch the invoices of the customer who was open
    // before.
    followInvoices();
    setState(parties_page::of(read(), m_input));
}

}  // namespace velora
