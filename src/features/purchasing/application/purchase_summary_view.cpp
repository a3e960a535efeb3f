/*
 * Turns the purchase form, the supplier list, the receive-stock right, the state of the posting
 * action and today's date into one ready-to-draw summary. of() works from its arguments alone, so
 * the rules on what is shown or enabled sit there. The holder listens to those inputs except the
 * date; a change runs refresh(), which reads them all again, calls of() and publishes the result.
 * The fold flag is the only state the holder adds of its own.
 */
#include "features/purchasing/application/purchase_summary_view.h"

#include "core/providers/async_helpers.h"
#include "core/providers/provider_container.h"
#include "core/session/permission_providers.h"
#include "core/session/session_providers.h"
#include "core/utils/clock.h"
#include "data/purchasing/purchasing_providers.h"
#include "domain/common/iqd.h"
#include "domain/sale/sale_failure.h"
#include "features/purchasing/application/purchase_action.h"
#include "features/purchasing/application/purchase_form.h"
#include "features/purchasing/application/purchase_form_provider.h"

namespace velora {

namespace purchase_summary_view {

QString clearQuestion() {
    return QStringLiteral("إفراغ القائمة؟ ستُحذف كل البنود المُدخلة");
}

PurchaseSummaryView of(const PurchaseSummarySources& sources, bool foldOpen) {
    using Tone = Tone;
    const PurchaseFormState& f = sources.form;
    PurchaseSummaryView v;
    v.foldOpen = foldOpen;
    if (f.supplierId) {
        // The city stays empty when the chosen id is not in the list, as when the suppliers have
        // not been read yet, or when that supplier has none.
        for (const SupplierRow& s : sources.suppliers) {
            if (s.id == *f.supplierId && s.city)
                v.city = s.city->trimmed();
        }
    }
    // These figures are worked out only for an open fold; closed, rows stays empty. Everything
    // after this block is filled either way.
    if (foldOpen) {
        const QString minus = QStringLiteral("\u2212");
        v.rows.append({QStringLiteral("عدد المواد"), Iqd::format(f.lines.size()), Tone::plain});
        if (f.bonusUnits() > 0)
            v.rows.append({QStringLiteral("منها مجاناً"), Iqd::format(f.bonusUnits()), Tone::ok});
        v.rows.append({QStringLiteral("قبل الخصم"), Iqd::format(f.subtotalIqd()), Tone::plain});
        if (f.lineDiscountIqd() > 0)
            v.rows.append({QStringLiteral("خصم على البنود"),
                           minus + Iqd::format(f.lineDiscountIqd()), Tone::ok});
        if (f.supplierDiscountIqd() > 0)
            v.rows.append({QStringLiteral("خصم المذخر ") +
                               QString::number(f.supplierDiscountPercent) + QStringLiteral("%"),
                           minus + Iqd::format(f.supplierDiscountIqd()), Tone::ok});
        if (f.expectedRevenueIqd() > 0) {
            v.rows.append(
                {QStringLiteral("الربح المتوقع"), Iqd::format(f.expectedProfitIqd()), Tone::ok});
            const auto margin = f.expectedMarginPercent();
            // The tone follows the unrounded margin while the text keeps one decimal: 24.96 reads
            // 25.0% but is still accent, and 25.0 is ok. A missing margin shows a dash in accent.
            v.rows.append({QStringLiteral("متوسط الهامش"),
                           margin ? QString::number(*margin, 'f', 1) + QStringLiteral("%")
                                  : QStringLiteral("—"),
                           margin && *margin >= 25.0 ? Tone::ok : Tone::accent});
        }
    }
    if (f.balanceIqd() > 0)
        v.creditLeft = Iqd::format(f.balanceIqd());
    if (const int n = f.linesMissingExpiry(); n > 0)
        v.flags.append({PurchaseSummaryFlag::Kind::missingExpiry,
                        QString::number(n) + QStringLiteral(" بند بدون تاريخ انتهاء")});
    if (const int n = f.linesMissingBatch(); n > 0)
        v.flags.append({PurchaseSummaryFlag::Kind::missingBatch,
                        QString::number(n) + QStringLiteral(" بند بدون رقم دفعة")});
    if (const int n = f.linesWithNewPrice(); n > 0)
        v.flags.append(
            {PurchaseSummaryFlag::Kind::newPrice,
             QStringLiteral("سيتم تحديث سعر بيع ") + QString::number(n) + QStringLiteral(" مادة")});
    v.total = Iqd::format(f.totalIqd());
    const QStringList problems = f.problems(sources.today);
    // An empty list shows no problem text, though its problems still keep the button off below.
    // With three problems the text is the first one followed by +2.
    if (!problems.isEmpty() && !f.lines.isEmpty()) {
        v.problem = problems.first();
        if (problems.size() >= 2)
            *v.problem += QStringLiteral(" +") + QString::number(problems.size() - 1);
    }
    // Opening stock needs no right to receive deliveries.
    if (!f.opening && !sources.canReceiveStock)
        v.rightsNote = SaleFailure::notPermitted(QStringLiteral("استلام قوائم الشراء")).message();
    v.posting = sources.posting;
    // Depends on rightsNote, so it has to stay below the check that sets it.
    v.postEnabled = problems.isEmpty() && !sources.posting && !v.rightsNote;
    v.postLabel = f.opening ? QStringLiteral("حفظ في الرصيد الافتتاحي")
                            : QStringLiteral("إدخال القائمة للمخزن");
    v.postTotal = Iqd::format(f.totalIqd());
    v.clearShown = !f.lines.isEmpty();
    return v;
}

}  // namespace purchase_summary_view

PurchaseSummaryViewHolder::PurchaseSummaryViewHolder(ProviderContainer& container, QObject* parent)
    : StateHolder<PurchaseSummaryView>(PurchaseSummaryView{}, parent), m_container(container) {
    // A generic lambda, because the suppliers and the right arrive as different types. The value
    // passed in is ignored, since refresh() reads every source anew.
    auto redraw = [this](const auto&) { refresh(); };
    container.listen(suppliersProvider, this, redraw);
    container.listen(canProvider(Permission::receiveStock), this, redraw);
    connect(&container.read(purchaseFormProvider), &StateHolderBase::changed, this,
            [this] { refresh(); });
    connect(&container.read(purchaseActionProvider), &StateHolderBase::changed, this,
            [this] { refresh(); });
    refresh();
}

void PurchaseSummaryViewHolder::refresh() {
    PurchaseSummarySources s;
    s.form = m_container.read(purchaseFormProvider).state();
    s.posting =
        std::holds_alternative<PurchasePosting>(m_container.read(purchaseActionProvider).state());
    // value is a local copy that keeps held valid inside the if. Without a value the supplier list
    // stays empty, and so does the city.
    if (const auto value = m_container.read(suppliersProvider);
        const auto* held = value.valueOrNull())
        s.suppliers = *held;
    s.canReceiveStock = m_container.read(canProvider(Permission::receiveStock));
    s.today = m_container.read(clockProvider)->now().toLocalTime().date();
    setState(purchase_summary_view::of(s, m_foldOpen));
}

void PurchaseSummaryViewHolder::toggleFold() {
    // Kept in the holder because each refresh builds a new view, which would otherwise start
    // folded again.
    m_foldOpen = !m_foldOpen;
    refresh();
}

void PurchaseSummaryViewHolder::clearLines() {
    // No refresh here: a change of the form comes back through the connection made in the
    // constructor.
    m_container.read(purchaseFormProvider).clearLines();
}

}  // namespace velora
