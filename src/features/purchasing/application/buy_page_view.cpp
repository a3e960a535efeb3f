/*
 * Builds the wide buy screen's view from the purchase form, the opening-stock data, the user's
 * permission and the clock, and rebuilds it when the form, the width or a watched provider
 * changes. The holder gathers these sources, and a pure function turns them into a view, reusing
 * the rows and cards of unchanged lines. User actions write to the form rather than to the view,
 * which then follows the form's change signal. Cloning reads a past purchase's lines
 * asynchronously, and a serial number makes a later clone supersede an earlier one.
 */
#include "features/purchasing/application/buy_page_view.h"

#include "core/providers/provider_container.h"
#include "core/session/permission_providers.h"
#include "core/session/session_providers.h"
#include "core/utils/clock.h"
#include "data/purchasing/purchasing_providers.h"
#include "domain/common/iqd.h"
#include "features/purchasing/application/purchase_form.h"
#include "features/purchasing/application/purchase_form_provider.h"

#include "core/utils/async.h"

#include <QPointer>
#include <QTimer>

namespace velora {

namespace buy_page_view {

// Inclusive: 640 is still the phone layout.
bool phoneLayout(qreal width) {
    return width <= kPhoneMax;
}

// Takes the width of the lines card, not of the screen; 740 already gives the table.
bool tableLayout(qreal cardWidth) {
    return cardWidth >= kTableMin;
}

// lines, rows, cards, shares and saved are parallel lists: index i means the same line in all of
// them. The next call relies on this when it compares against `before`, so every line must append
// to each list.
BuyPageView of(const BuyPageSources& sources, qreal width, const BuyPageView* before) {
    const PurchaseFormState& f = sources.form;
    BuyPageView v;
    v.draftId = f.draftId;
    v.opening = f.opening;
    v.title =
        f.opening ? QStringLiteral("إدخال الرصيد الافتتاحي") : QStringLiteral("إدخال قائمة شراء");
    v.showPastLists = width > kPastListsAbove;
    v.showNewSupplier = !f.opening && sources.mayManageParties;
    v.showOpening = !f.opening && sources.openingOffered;
    v.linesTitle = QStringLiteral("المواد (") + Iqd::format(f.lines.size()) + QLatin1Char(')');
    v.lines = f.lines;
    v.today = sources.today;
    const QList<std::int64_t> shares = f.supplierDiscountShares();
    // Opening mode and the day feed every row, so a change in either rules out reuse for the whole
    // list.
    const bool reuse = before && before->opening == f.opening && before->today == sources.today;
    v.rows.reserve(f.lines.size());
    v.cards.reserve(f.lines.size());
    v.shares.reserve(f.lines.size());
    v.saved.reserve(f.lines.size());
    for (int i = 0; i < f.lines.size(); ++i) {
        const PurchaseDraftLine& line = f.lines[i];
        const std::int64_t share = i < shares.size() ? shares[i] : 0;
        const std::int64_t saved = sources.openingSaved.value(line.productId);
        v.shares.append(share);
        v.saved.append(saved);
        // Lines are compared by position. Removing the first of three shifts the others, which are
        // then worked out again unless their new neighbour in `before` happens to be equal.
        if (reuse && i < before->lines.size() && before->lines[i] == line &&
            before->shares[i] == share && before->saved[i] == saved) {
            v.rows.append(before->rows[i]);
            v.cards.append(before->cards[i]);
            continue;
        }
        v.rows.append(purchase_table_row::of(line, share, f.opening, saved, sources.today));
        v.cards.append(purchase_line_editor::of(line, share, sources.today));
    }
    return v;
}

QString clonedMessage(const PastPurchase& purchase, int gained) {
    if (gained > 0)
        return QStringLiteral("استُنسخت ") + purchase.docNo + QStringLiteral(" — ") +
               QString::number(gained) +
               QStringLiteral(" بنداً. أرقام الدفعة والصلاحيات تُقرأ من العلب الجديدة.");
    return QStringLiteral("كل بنود ") + purchase.docNo +
           QStringLiteral(" موجودة في القائمة الحالية");
}

}  // namespace buy_page_view

BuyPageViewHolder::BuyPageViewHolder(ProviderContainer& container, QObject* parent)
    : StateHolder<BuyPageView>(BuyPageView{}, parent), m_container(container) {
    auto& form = container.read(purchaseFormProvider);
    // Taken before listening starts, so lines already on the form are not mistaken for newly added
    // ones.
    m_lines = int(form.state().lines.size());
    m_draft = form.state().draftId;
    connect(&form, &StateHolderBase::changed, this, [this] {
        const PurchaseFormState& state = m_container.read(purchaseFormProvider).state();
        const int lines = int(state.lines.size());
        // Growth within one draft means lines were added, and the last takes the focus: going from
        // 3 to 4 lines requests index 3. A different draft with more lines was loaded, not typed,
        // and requests nothing.
        if (state.draftId == m_draft && lines > m_lines)
            m_focus = lines - 1;
        m_lines = lines;
        m_draft = state.draftId;
        refresh();
    });
    container.listen(openingBalanceOfferedProvider, this, [this](bool offered) {
        auto& f = m_container.read(purchaseFormProvider);
        if (!offered && f.state().opening)
            f.setOpening(false);
        refresh();
    });
    container.listen(openingQtyByProductProvider, this, [this](const auto&) { refresh(); });
    container.listen(canProvider(Permission::manageParties), this, [this](bool) { refresh(); });
    refresh();
}

BuyPageSources BuyPageViewHolder::sources() const {
    BuyPageSources s;
    s.form = m_container.read(purchaseFormProvider).state();
    s.openingOffered = m_container.read(openingBalanceOfferedProvider);
    // Until the saved quantities have arrived the hash stays empty, and every product reads as 0
    // saved.
    if (const auto value = m_container.read(openingQtyByProductProvider);
        const auto* held = value.valueOrNull())
        s.openingSaved = *held;
    s.today = m_container.read(clockProvider)->now().toLocalTime().date();
    s.mayManageParties = m_container.read(canProvider(Permission::manageParties));
    return s;
}

void BuyPageViewHolder::refresh() {
    // The current state is passed as `before`; the new view is complete before setState replaces
    // it.
    setState(buy_page_view::of(sources(), m_width, &state()));
}

void BuyPageViewHolder::setWidth(qreal width) {
    if (width == m_width)
        return;
    m_width = width;
    refresh();
}

void BuyPageViewHolder::enterOpening() {
    m_container.read(purchaseFormProvider).setOpening(true);
}

// The exchange clears the request, so a second call gives nothing until another line is added.
std::optional<int> BuyPageViewHolder::takeFocusRequest() {
    return std::exchange(m_focus, std::nullopt);
}

void BuyPageViewHolder::clone(const PastPurchase& purchase, std::function<void(QString)> done) {
    // Any answer carrying an older serial is ignored, so of two quick clones only the later one
    // reaches the form.
    const int serial = ++m_cloneSerial;
    auto settled = std::make_shared<bool>(false);
    m_cloneRead = std::make_unique<ProviderSubscription>(m_container.listen(
        purchaseLinesToCloneProvider(purchase.id),
        [this, purchase, done, serial, settled](const AsyncValue<QList<PurchaseLineRecord>>& v) {
            // A provider can report more than once; the shared flag lets only the first settled
            // answer place lines.
            if (*settled || v.isLoading() || serial != m_cloneSerial)
                return;
            *settled = true;
            const QList<PurchaseLineRecord> records = v.valueOr(QList<PurchaseLineRecord>{});
            // The subscription goes once this call is over.
            QTimer::singleShot(0, this, [this, serial] {
                // Dropping the subscription inside its own callback would destroy the running
                // lambda, and an immediate answer may come before m_cloneRead is even assigned.
                // The serial check spares the subscription of a newer clone.
                if (serial == m_cloneSerial)
                    m_cloneRead.reset();
            });
            placeClone(purchase, records, done);
        },
        ListenOptions{.fireImmediately = true}));
}

void BuyPageViewHolder::placeClone(const PastPurchase& purchase,
                                   const QList<PurchaseLineRecord>& records,
                                   const std::function<void(QString)>& done) {
    auto& form = m_container.read(purchaseFormProvider);
    // A supplier already chosen is kept. If the supplier list is not loaded or lacks this id, the
    // form stays without one.
    if (!form.state().supplierId && purchase.supplierId) {
        const auto value = m_container.read(suppliersProvider);
        if (const auto* suppliers = value.valueOrNull())
            for (const SupplierRow& row : *suppliers)
                if (row.id == *purchase.supplierId) {
                    form.setSupplier(row);
                    break;
                }
    }
    const int before = int(form.state().lines.size());
    form.addShortages(records);
    // Counted from the form itself, so lines it already held do not count: 3 before and 5 after
    // gives 2.
    const int gained = int(form.state().lines.size()) - before;
    if (done)
        done(buy_page_view::clonedMessage(purchase, gained));
}

void BuyPageViewHolder::cloneWhenChosen(QCoro::Task<std::optional<PastPurchase>> choosing,
                                        std::function<void(QString)> done) {
    // The lambda captures nothing and takes its values as parameters, because the coroutine frame
    // keeps parameters alive after this function returns, whereas captures would die with the
    // lambda.
    auto run = [](QPointer<BuyPageViewHolder> self,
                  QCoro::Task<std::optional<PastPurchase>> choosing,
                  std::function<void(QString)> done) -> QCoro::Task<> {
        const auto chosen = co_await std::move(choosing);
        // The holder may be gone by the time the dialog answers; the QPointer is then null. A
        // dialog that gives no purchase ends here too.
        if (!chosen || !self)
            co_return;
        self->clone(*chosen, std::move(done));
    };
    runUnawaited(run(this, std::move(choosing), std::move(done)));
}

}  // namespace velora
