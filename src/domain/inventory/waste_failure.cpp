/*
 * Builds the refusals of reporting and reviewing waste, each as a fixed Arabic sentence, two of
 * them with the current stock count inserted. The constructor they share stores the plain sentence
 * and hands the exception base a prefixed one.
 */
#include "domain/inventory/waste_failure.h"

#include <utility>

namespace velora {

// The message is copied into the base's text before being moved into the member; bases are
// initialised first.
WasteFailure::WasteFailure(QString message)
    : std::runtime_error(QStringLiteral("WasteFailure: %1").arg(message).toStdString()),
      m_message(std::move(message)) {}

WasteFailure WasteFailure::quantityBelowOne() {
    return WasteFailure(QStringLiteral("الكمية يجب أن تكون أكبر من صفر"));
}

WasteFailure WasteFailure::batchGone() {
    return WasteFailure(QStringLiteral("لم تعد هذه الدفعة موجودة"));
}

// The count sits in brackets within the sentence, so 4 on hand shows as (4 pieces).
WasteFailure WasteFailure::exceedsOnHand(std::int64_t onHand) {
    return WasteFailure(QStringLiteral("الكمية أكبر من الرصيد المتاح (") + QString::number(onHand) +
                        QStringLiteral(" وحدة) في هذا المخزن"));
}

WasteFailure WasteFailure::recordGone() {
    return WasteFailure(QStringLiteral("لم يعد هذا السجل موجوداً"));
}

WasteFailure WasteFailure::alreadyReviewed() {
    return WasteFailure(QStringLiteral("هذا السجل مُراجَع مسبقاً"));
}

// Worded differently from exceedsOnHand: it gives the stock as it is now and asks the reviewer to
// check the quantity before approving.
WasteFailure WasteFailure::onHandShort(std::int64_t onHand) {
    return WasteFailure(QStringLiteral("الرصيد المتاح الآن ") + QString::number(onHand) +
                        QStringLiteral(" وحدة فقط — راجع الكمية قبل الاعتماد"));
}

WasteFailure WasteFailure::rejectionNeedsNote() {
    return WasteFailure(QStringLiteral("اكتب سبب الرفض"));
}

WasteFailure WasteFailure::selfReview() {
    return WasteFailure(QStringLiteral("لا يوافق المُبلِّغ على تبليغه"));
}

}  // namespace velora
