/*
 * Builds the refusals of a transfer, each factory pairing one situation with its fixed Arabic
 * sentence. All of them pass through the single constructor, which keeps the bare sentence for
 * display and gives the exception base a prefixed copy for what().
 */
#include "domain/inventory/transfer_failure.h"

#include <utility>

namespace velora {

// The base is initialised before the member, so the text is copied into what() first and moved
// into m_message afterwards.
TransferFailure::TransferFailure(QString message)
    : std::runtime_error(QStringLiteral("TransferFailure: %1").arg(message).toStdString()),
      m_message(std::move(message)) {}

TransferFailure TransferFailure::sameWarehouse() {
    return TransferFailure(QStringLiteral("اختر مخزنين مختلفين"));
}

TransferFailure TransferFailure::noLines() {
    return TransferFailure(QStringLiteral("أضف مادة واحدة على الأقل"));
}

TransferFailure TransferFailure::quantityBelowOne() {
    return TransferFailure(QStringLiteral("الكمية يجب أن تكون أكبر من صفر"));
}

TransferFailure TransferFailure::warehouseUnavailable() {
    return TransferFailure(QStringLiteral("أحد المخزنين لم يعد متاحاً"));
}

// The product name leads the sentence because a transfer can hold several batches; with 3 on hand
// it reads as the name, a colon, then 3 pieces available.
TransferFailure TransferFailure::exceedsOnHand(const QString& productName, std::int64_t onHand) {
    return TransferFailure(productName + QStringLiteral(": المتوفر الآن ") +
                           QString::number(onHand) + QStringLiteral(" وحدة فقط في المخزن المُرسِل"));
}

TransferFailure TransferFailure::transferGone() {
    return TransferFailure(QStringLiteral("لم يعد النقل موجوداً"));
}

TransferFailure TransferFailure::alreadyReceived() {
    return TransferFailure(QStringLiteral("هذا النقل مُستلَم مسبقاً"));
}

TransferFailure TransferFailure::noMovements() {
    return TransferFailure(QStringLiteral("لا توجد حركات لهذا النقل"));
}

}  // namespace velora
