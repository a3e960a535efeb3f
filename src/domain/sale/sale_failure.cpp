/*
 * Builds the refusals that posting raises, pairing a fixed code with the Arabic message for the
 * screen. Callers use the named factories, which fill in the details where a refusal has values to
 * report. Values placed in a message may be formatted or isolated for display, while the details
 * keep them raw, so code that needs a number or an id should read the details and not parse the
 * text.
 */
#include "domain/sale/sale_failure.h"

#include "domain/common/amount_limit.h"
#include "domain/common/bidi_text.h"
#include "domain/common/iqd.h"

namespace velora {

namespace {
// Shared by the constructor and toString(), so what() and toString() cannot drift apart.
QString saleFailureText(const QString& code, const QString& message) {
    return QStringLiteral("SaleFailure(") + code + QStringLiteral("): ") + message;
}
}  // namespace

// The base class is initialised before the members, so the text is built while code and message
// are still whole; only then are they moved from. The constructor must stay non-explicit, because
// the factories return braced lists.
SaleFailure::SaleFailure(QString code, QString message, DetailMap details)
    : std::runtime_error(saleFailureText(code, message).toStdString()),
      m_code(std::move(code)),
      m_message(std::move(message)),
      m_details(std::move(details)) {}

QString SaleFailure::toString() const {
    return saleFailureText(m_code, m_message);
}

SaleFailure SaleFailure::emptyCart() {
    return {QStringLiteral("empty_cart"), QStringLiteral("لا توجد أصناف في السلة")};
}

SaleFailure SaleFailure::noOpenShift() {
    return {QStringLiteral("no_open_shift"), QStringLiteral("لا توجد جلسة نقدية مفتوحة")};
}

// Refused by the pharmacy's settings, whoever is selling; expiredBlocked() is the refusal for a
// user who lacks the permission.
SaleFailure SaleFailure::expiredOverrideDisabled() {
    return {QStringLiteral("expired_override_disabled"),
            QStringLiteral("صرف المواد منتهية الصلاحية غير مسموح في إعدادات الصيدلية")};
}

SaleFailure SaleFailure::negativeTotal() {
    return {QStringLiteral("negative_total"),
            QStringLiteral("إجمالي الفاتورة لا يمكن أن يكون سالباً")};
}

SaleFailure SaleFailure::amountTooLarge() {
    // The limit is printed from the constant, so the message follows it when it changes.
    return {QStringLiteral("amount_too_large"), QStringLiteral("المبلغ أكبر من الحد المسموح (") +
                                                    Iqd::withSymbol(kMaxMoneyIqd) +
                                                    QStringLiteral(") — راجع السعر أو الكمية")};
}

SaleFailure SaleFailure::creditRequiresCustomer() {
    return {QStringLiteral("credit_requires_customer"),
            QStringLiteral("البيع الآجل يتطلب اختيار عميل")};
}

SaleFailure SaleFailure::refundNeedsCustomer() {
    return {QStringLiteral("refund_needs_customer"),
            QStringLiteral("الفاتورة بلا عميل مسجّل — الإرجاع نقدي فقط")};
}

SaleFailure SaleFailure::returnReasonRequired() {
    return {QStringLiteral("return_reason_required"),
            QStringLiteral("اكتب سبب الإرجاع (ثلاثة أحرف على الأقل)")};
}

// The date is isolated in the message only; the detail holds the plain string, fit for comparing.
SaleFailure SaleFailure::dayClosed(const QString& businessDate) {
    return {QStringLiteral("day_closed"),
            QStringLiteral("تم إغلاق يوم العمل (") + isolate(businessDate) +
                QStringLiteral(") — لا يمكن الترحيل إليه"),
            {{QStringLiteral("business_date"), businessDate}}};
}

// The text goes unchanged into both the message and the details, so the screen shows it after the
// Arabic prefix.
SaleFailure SaleFailure::imbalance(const QString& what) {
    return {QStringLiteral("ledger_imbalance"),
            QStringLiteral("خلل في توازن القيود: ") + what,
            {{QStringLiteral("what"), what}}};
}

SaleFailure SaleFailure::overrideNotAuthorised(const QString& approvedBy) {
    return {QStringLiteral("override_not_authorised"),
            QStringLiteral("الموافقة تتطلب صلاحية مدير"),
            {{QStringLiteral("approved_by"), approvedBy}}};
}

// The first amount is the debt as it would stand with this sale included, not the present balance.
// The message asks the user to complete the sale again, since the balance moved before posting.
// Both parameters are plain integers, so swapping them compiles and reverses the message.
SaleFailure SaleFailure::creditLimitExceeded(std::int64_t balanceAfterIqd, std::int64_t limitIqd) {
    return {
        QStringLiteral("credit_limit_exceeded"),
        QStringLiteral("دين العميل سيصبح ") + Iqd::format(balanceAfterIqd) +
            QStringLiteral(" وسقفه ") + Iqd::format(limitIqd) +
            QStringLiteral(" — تغيّر رصيده قبل الترحيل. اضغط إتمام البيع مرة أخرى."),
        {{QStringLiteral("balance_after"), balanceAfterIqd}, {QStringLiteral("limit"), limitIqd}}};
}

// The allocated quantity comes first and the requested one last, the reverse of their order in the
// details. The message names neither; they are found only in the details.
SaleFailure SaleFailure::allocationMismatch(std::int64_t allocated, const QString& productId,
                                            std::int64_t requested) {
    return {QStringLiteral("allocation_mismatch"),
            QStringLiteral("تعذّر توزيع الكمية على الدفعات"),
            {{QStringLiteral("product_id"), productId},
             {QStringLiteral("requested"), requested},
             {QStringLiteral("allocated"), allocated}}};
}

SaleFailure SaleFailure::noBatchToAttribute(const QString& productId) {
    // The message tells the user the way out: enter the item through a purchase or the opening
    // balance, which gives it a batch.
    return {QStringLiteral("no_batch_to_attribute"),
            QStringLiteral("لا توجد دفعة مسجلة لهذه المادة — أدخلها في قائمة شراء أو في الرصيد "
                           "الافتتاحي أولاً"),
            {{QStringLiteral("product_id"), productId}}};
}

// Available comes before requested here, as in allocationMismatch(); a swap would compile and
// report the shortage backwards. For 3 in stock and 5 asked, pass 3, the product id, then 5.
SaleFailure SaleFailure::insufficientStock(std::int64_t available, const QString& productId,
                                           std::int64_t requested) {
    return {QStringLiteral("insufficient_stock"),
            QStringLiteral("الكمية غير متوفرة في المخزون"),
            {{QStringLiteral("product_id"), productId},
             {QStringLiteral("requested"), requested},
             {QStringLiteral("available"), available}}};
}

SaleFailure SaleFailure::expiredBlocked(std::int64_t blockedQty, const QString& productId) {
    return {
        QStringLiteral("expired_blocked"),
        QStringLiteral("المادة منتهية الصلاحية — لا تملك صلاحية صرفها"),
        {{QStringLiteral("product_id"), productId}, {QStringLiteral("blocked_qty"), blockedQty}}};
}

// The detail key is "product" and holds the name, unlike the "product_id" of the stock refusals.
SaleFailure SaleFailure::unpriced(const QString& productName) {
    return {QStringLiteral("unpriced"),
            QStringLiteral("«") + isolate(productName) +
                QStringLiteral("» بلا سعر بيع — حدّد سعرها من المواد أو في رصيد افتتاحي قبل بيعها"),
            {{QStringLiteral("product"), productName}}};
}

// The label is Arabic like the sentence around it, and is inserted without isolation.
SaleFailure SaleFailure::notPermitted(const QString& permissionLabel) {
    return {QStringLiteral("not_permitted"),
            QStringLiteral("حسابك لا يملك صلاحية «") + permissionLabel +
                QStringLiteral("». اطلب من صاحب الصيدلية تفعيلها من شاشة الصلاحيات."),
            {{QStringLiteral("permission"), permissionLabel}}};
}

// The existing document comes first in the parameters but second in the message and details. Both
// are strings, so the compiler will not notice a swap.
SaleFailure SaleFailure::duplicateSupplierDoc(const QString& existingDocNo,
                                              const QString& supplierDocNo) {
    return {QStringLiteral("duplicate_supplier_doc"),
            QStringLiteral("رقم القائمة «") + isolate(supplierDocNo) +
                QStringLiteral("» مُدخل مسبقاً على الفاتورة ") + isolate(existingDocNo),
            {{QStringLiteral("supplier_doc_no"), supplierDocNo},
             {QStringLiteral("existing_doc_no"), existingDocNo}}};
}

SaleFailure SaleFailure::returnExceedsOriginal(const QString& productName, std::int64_t remaining,
                                               std::int64_t requested) {
    // With 2 pieces remaining and 5 requested, the message says only 2 can be returned. At 0 or
    // below it says the item was already returned in full, so no zero or negative count reaches
    // the screen.
    const QString message = remaining > 0 ? QStringLiteral("الكمية المتاحة للإرجاع ") +
                                                QString::number(remaining) + QStringLiteral(" فقط")
                                          : QStringLiteral("تم إرجاع هذه المادة بالكامل مسبقاً");
    // The product name appears in the details but not in the message, so a screen listing several
    // lines has to take it from there.
    return {QStringLiteral("return_exceeds_original"),
            message,
            {{QStringLiteral("product_name"), productName},
             {QStringLiteral("requested"), requested},
             {QStringLiteral("remaining"), remaining}}};
}

}  // namespace velora
