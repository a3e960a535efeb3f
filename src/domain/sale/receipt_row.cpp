/*
 * Works out what a receipt row shows beyond its stored fields: the debt left on it, the payment
 * wording and the supplier number labels. The row's label methods hand their fields to free
 * functions that need no row.
 */
#include "domain/sale/receipt_row.h"

#include <algorithm>

namespace velora {

std::int64_t ReceiptRow::unpaidIqd() const {
    // Total 10,000 with 4,000 paid and 7,000 returned to account gives −1,000, shown as 0.
    return std::max<std::int64_t>(0, totalIqd - paidIqd - returnedToAccountIqd);
}

QString ReceiptRow::methodAr() const {
    if (isReturn()) {
        if (paymentMethod == QStringLiteral("cash"))
            return QStringLiteral("نقد من الصندوق");
        if (paymentMethod == QStringLiteral("mixed"))
            return QStringLiteral("نقد وعلى الحساب");
        // Any other method on a return reads as on account, while the fallback for other documents
        // is cash.
        return QStringLiteral("على الحساب");
    }
    if (paymentMethod == QStringLiteral("credit"))
        return QStringLiteral("آجل");
    if (paymentMethod == QStringLiteral("mixed"))
        return QStringLiteral("مختلط");
    return QStringLiteral("نقد");
}

QString ReceiptRow::supplierDocLabel() const {
    return receipt_labels::supplierDocLabel(supplierDocNo, supplierDocParts);
}

QString ReceiptRow::supplierDocPartLabel() const {
    return receipt_labels::supplierDocPartLabel(supplierDocNo, supplierDocPart, supplierDocParts);
}

namespace receipt_labels {

QString supplierDocLabel(const QString& docNo, std::int64_t parts) {
    if (parts < 2)
        return docNo;
    return docNo + QStringLiteral(" (") + QString::number(parts) + QStringLiteral(" أجزاء)");
}

QString supplierDocPartLabel(const QString& docNo, std::int64_t part, std::int64_t parts) {
    if (parts < 2)
        return docNo;
    return docNo + QStringLiteral(" — الجزء ") + QString::number(part) + QStringLiteral(" من ") +
           QString::number(parts);
}

}  // namespace receipt_labels

}  // namespace velora
