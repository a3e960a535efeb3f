#pragma once

#include "core/providers/provider_container.h"
#include "core/providers/provider_subscription.h"
#include "core/providers/state_holder.h"
#include "data/documents/receipt_data.h"
#include "domain/sale/receipt_row.h"

#include <QList>
#include <QString>

#include <optional>

namespace velora {

struct MovementInvoiceLineView {
    QString name;
    QString qty;  // "3 علبة", "25/10 علبة", or the pieces
    QString price;
    QString total;
    friend bool operator==(const MovementInvoiceLineView&,
                           const MovementInvoiceLineView&) = default;
};

// What the invoice dialog shows: while the invoice loads, the spinner; once
// it could not be loaded (failed, or no posted invoice has the id), the one
// failure text; else the invoice.
struct MovementInvoiceView {
    bool loading = true;
    bool failed = false;
    QString title;  // the document number, left to right
    bool purchase = false;
    QString subtitle;  // "شراء" or "بيع"
    QString partyLabel;
    QString party;  // or "—"
    QString date;   // local day/month/year, left to right
    QList<MovementInvoiceLineView> lines;
    QString subtotal;
    std::optional<QString> discount;  // "−500", only above 0
    QString total;                    // with "د.ع"
    // A sale that can still be returned, for a person who may return sales.
    bool canReturn = false;
    friend bool operator==(const MovementInvoiceView&, const MovementInvoiceView&) = default;
};

namespace movement_invoice_view {

// The line's quantity: soldQuantityLabel when it has a unit name and a pack
// factor, else its pieces.
QString quantityOf(const ReceiptLine& line);
// `receipt` and `mayReturn` count only for a document that is no purchase.
MovementInvoiceView of(const std::optional<ReceiptData>& data, bool loading,
                       const std::optional<ReceiptRow>& receipt, bool mayReturn);

}  // namespace movement_invoice_view

// The invoice dialog's state: the posted invoice behind a ledger row,
// loaded once, and the live return test of its receipts row.
class MovementInvoiceViewHolder : public StateHolder<MovementInvoiceView> {
    Q_OBJECT
public:
    MovementInvoiceViewHolder(ProviderContainer& container, QString invoiceId,
                              QObject* parent = nullptr);

    // The receipts row handed to the return sheet; none unless the return is
    // offered.
    std::optional<ReceiptRow> returnable() const;

private:
    void refresh();

    ProviderContainer& m_container;
    QString m_id;
    ProviderSubscription m_invoice;
    ProviderSubscription m_receipt;
    ProviderSubscription m_right;
};

}  // namespace velora
