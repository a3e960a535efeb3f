/*
 * Writes the history of selling prices and gives the words stored in it. The caller hands over old
 * and new prices; each pair that differs becomes one row on the caller's own transaction. Nothing
 * is committed here, so the rows stand or fall with the price change they describe.
 */
#include "data/catalogue/price_change_log.h"

#include "domain/common/new_id.h"

namespace velora {

// The strip price is stored as "default", in line with the product column default_price_iqd. The
// last case leaves the switch, so that every path returns a value.
QString price_field::wire(PriceField field) {
    switch (field) {
        case PriceField::strip:
            return QStringLiteral("default");
        case PriceField::box:
            return QStringLiteral("box");
        case PriceField::piece:
            break;
    }
    return QStringLiteral("piece");
}

// The member's name as text, not the stored word: strip gives "PriceField.strip" here and
// "default" above.
QString price_field::toString(PriceField field) {
    switch (field) {
        case PriceField::strip:
            return QStringLiteral("PriceField.strip");
        case PriceField::box:
            return QStringLiteral("PriceField.box");
        case PriceField::piece:
            break;
    }
    return QStringLiteral("PriceField.piece");
}

// Stored in the row's source column, so the words must stay readable for rows already written.
QString price_change_source::wire(PriceChangeSource source) {
    switch (source) {
        case PriceChangeSource::productForm:
            return QStringLiteral("product_form");
        case PriceChangeSource::purchase:
            return QStringLiteral("purchase");
        case PriceChangeSource::openingBalance:
            break;
    }
    return QStringLiteral("opening_balance");
}

QString price_change_source::toString(PriceChangeSource source) {
    switch (source) {
        case PriceChangeSource::productForm:
            return QStringLiteral("PriceChangeSource.productForm");
        case PriceChangeSource::purchase:
            return QStringLiteral("PriceChangeSource.purchase");
        case PriceChangeSource::openingBalance:
            break;
    }
    return QStringLiteral("PriceChangeSource.openingBalance");
}

int PriceChangeLog::record(db::Connection& transaction, const PostingContext& context,
                           const QString& occurredAt, const PriceChanges& changes,
                           const QString& productId, PriceChangeSource source,
                           const std::optional<QString>& purchaseInvoiceId) {
    // Catches both mistakes at once: a purchase without its invoice, and an invoice given for
    // another source. It stands before the loop so that nothing is written by then.
    if (purchaseInvoiceId.has_value() != (source == PriceChangeSource::purchase)) {
        throw PriceChangeArgumentError(
            QStringLiteral("purchaseInvoiceId"),
            QStringLiteral("required for a purchase and only for a purchase"));
    }
    int written = 0;
    for (const auto& [field, prices] : changes) {
        // An unset price equals only another unset one. None to 500 is logged, and so is none to
        // 0, while 500 to 500 is skipped.
        if (prices.first == prices.second)
            continue;
        // The moment of the change fills both occurred_at and created_at.
        transaction.exec(
            "INSERT INTO price_changes (id, pharmacy_id, product_id, field, old_price_iqd, "
            "new_price_iqd, source, purchase_invoice_id, changed_by, terminal_id, occurred_at, "
            "created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            {newId(), context.pharmacyId, productId, price_field::wire(field), prices.first,
             prices.second, price_change_source::wire(source), purchaseInvoiceId, context.actorId,
             context.terminalId, occurredAt, occurredAt});
        ++written;
    }
    return written;
}

}  // namespace velora
