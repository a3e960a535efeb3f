/*
 * Recognises a stored batch number by its unknown-number prefix and shows a fixed label in its
 * place, so the stored text after the prefix never reaches the reader.
 */
#include "domain/sale/batch_number.h"

namespace velora {

bool isUnknownBatchNumber(const QString& batchNumber) {
    return batchNumber.startsWith(kUnknownBatchPrefix);
}

QString displayBatchNumber(const QString& batchNumber) {
    if (isUnknownBatchNumber(batchNumber)) {
        return QStringLiteral("غير معروف");
    }
    return batchNumber;
}

QString displayBatchNumber(const QString& batchNumber, const std::optional<QDateTime>& receivedAt) {
    // Known numbers, and batches whose received time is missing or invalid, take the undated form.
    if (!isUnknownBatchNumber(batchNumber) || !receivedAt || !receivedAt->isValid()) {
        return displayBatchNumber(batchNumber);
    }
    const QDate day = receivedAt->toLocalTime().date();
    return QStringLiteral("غير معروف · وارد ") + QString::number(day.year()) + QLatin1Char('/') +
           QString::number(day.month()) + QLatin1Char('/') + QString::number(day.day());
}

}  // namespace velora
