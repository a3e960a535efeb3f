/*
 * Builds the contents of the invoice dialog and decides whether a return may be offered. of() is a
 * plain function of the loaded document, the receipts row and the user's right; the holder reads
 * those from providers and publishes the result on each change. The receipts row and the right are
 * followed only once the document proves not to be a purchase, so the first refreshes may run
 * without them.
 */
#include "features/inventory/application/movement_invoice_view.h"

#include "core/session/permission_providers.h"
#include "data/inventory/movement_providers.h"
#include "domain/catalogue/pack_config.h"
#include "domain/common/iqd.h"
#include "features/receipts/application/receipt_providers.h"
#include "kit/text/figure_text.h"

namespace velora {

namespace movement_invoice_view {

QString quantityOf(const ReceiptLine& line) {
    // Both parts are needed: a name without a factor cannot convert pieces, and a factor without a
    // name has no label.
    if (line.unitName && line.unitFactor)
        return soldQuantityLabel(*line.unitFactor, line.quantity, *line.unitName);
    return Iqd::format(line.quantity);
}

MovementInvoiceView of(const std::optional<ReceiptData>& data, bool loading,
                       const std::optional<ReceiptRow>& receipt, bool mayReturn) {
    MovementInvoiceView v;
    // With data at hand neither flag is set, even during a reload; without it exactly one of them
    // is.
    v.loading = loading && !data;
    v.failed = !loading && !data;
    if (!data) {
        v.title = QStringLiteral("تفاصيل الفاتورة");
        return v;
    }
    // Only a purchase reads as one; customer and supplier returns read as a
    // sale.
    v.purchase = data->docType == QStringLiteral("purchase");
    v.title = data->docNo;
    v.subtitle = v.purchase ? QStringLiteral("شراء") : QStringLiteral("بيع");
    v.partyLabel = v.purchase ? QStringLiteral("اسم المذخر") : QStringLiteral("اسم الزبون");
    v.party =
        data->partyName && !data->partyName->isEmpty() ? *data->partyName : QStringLiteral("—");
    // Converted to local time before the day is taken: 22:30 UTC on 1 May is already 2/5 at UTC+3.
    const QDate day = data->occurredAt.toLocalTime().date();
    v.date = QStringLiteral("%1/%2/%3").arg(day.day()).arg(day.month()).arg(day.year());
    for (const ReceiptLine& line : data->lines) {
        v.lines.append({line.productName, quantityOf(line), Iqd::format(line.unitPriceIqd),
                        Iqd::format(line.lineTotalIqd)});
    }
    v.subtotal = Iqd::format(data->subtotalIqd);
    // Negated so that it reads as a deduction; at zero the field stays empty.
    if (data->discountIqd > 0)
        v.discount = figureText(-data->discountIqd);
    v.total = figureText(data->totalIqd, {.currency = true});
    v.canReturn = !v.purchase && receipt && receipt->canReturn() && mayReturn;
    return v;
}

}  // namespace movement_invoice_view

MovementInvoiceViewHolder::MovementInvoiceViewHolder(ProviderContainer& container,
                                                     QString invoiceId, QObject* parent)
    : StateHolder(MovementInvoiceView{}, parent),
      m_container(container),
      m_id(std::move(invoiceId)) {
    m_invoice = container.listen(movementInvoiceProvider(m_id), [this](const auto&) { refresh(); });
    refresh();
}

void MovementInvoiceViewHolder::refresh() {
    const auto invoice = m_container.read(movementInvoiceProvider(m_id));
    // A finished load may itself hold no invoice. That also ends the loading state, so of()
    // reports it as failed rather than waiting on.
    const std::optional<ReceiptData> data =
        invoice.hasValue() ? invoice.valueOr(std::nullopt) : std::nullopt;
    const bool loading = invoice.isLoading() && !invoice.hasValue();
    std::optional<ReceiptRow> receipt;
    bool mayReturn = false;
    // The return test follows the receipts row live, for documents that are
    // no purchase only.
    if (data && data->docType != QStringLiteral("purchase")) {
        // This runs again on every change, including those from these two listeners, so they are
        // attached once. One check covers both because they are set together.
        if (!m_receipt.active()) {
            m_receipt =
                m_container.listen(receiptByIdProvider(m_id), [this](const auto&) { refresh(); });
            m_right = m_container.listen(canProvider(Permission::returnSale),
                                         [this](const auto&) { refresh(); });
        }
        receipt = m_container.read(receiptByIdProvider(m_id)).valueOr(std::nullopt);
        mayReturn = m_container.read(canProvider(Permission::returnSale));
    }
    setState(movement_invoice_view::of(data, loading, receipt, mayReturn));
}

std::optional<ReceiptRow> MovementInvoiceViewHolder::returnable() const {
    // The view carries only the yes or no, so the row is read afresh once the published state
    // offers the return.
    if (!state().canReturn)
        return std::nullopt;
    return m_container.read(receiptByIdProvider(m_id)).valueOr(std::nullopt);
}

}  // namespace velora
