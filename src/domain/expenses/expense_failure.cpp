/*
 * Makes the refusals for expense and category writes, each a stable code paired with Arabic text
 * for the screen. The static factories all end in the one constructor, which also composes the
 * what() text from the same two strings. The shift and day refusals take both strings from
 * SaleFailure, so code and wording match the sale side without a second copy here.
 */
#include "domain/expenses/expense_failure.h"

#include "domain/sale/sale_failure.h"
#include "domain/staff/permission.h"

namespace velora {

// The base is initialised before the members, so the text is composed while both strings are still
// whole and the moves come after. The two-argument arg() fills both markers in one pass, so a "%1"
// inside code or message stays untouched.
ExpenseFailure::ExpenseFailure(QString code, QString message)
    : std::runtime_error(
          QStringLiteral("ExpenseFailure(%1): %2").arg(code, message).toUtf8().toStdString()),
      m_code(std::move(code)),
      m_message(std::move(message)) {}

ExpenseFailure ExpenseFailure::amountNotPositive() {
    return {QStringLiteral("amount_not_positive"),
            QStringLiteral("المبلغ يجب أن يكون أكبر من صفر")};
}
ExpenseFailure ExpenseFailure::amountTooLarge() {
    return {QStringLiteral("amount_too_large"),
            QStringLiteral("المبلغ أكبر من الحد المسموح لمصروف واحد")};
}
ExpenseFailure ExpenseFailure::categoryGone() {
    return {QStringLiteral("category_gone"), QStringLiteral("لم تعد هذه الفئة موجودة")};
}
ExpenseFailure ExpenseFailure::entryGone() {
    return {QStringLiteral("entry_gone"), QStringLiteral("لم يعد هذا القيد موجوداً")};
}
ExpenseFailure ExpenseFailure::reversingEntry() {
    return {QStringLiteral("reversing_entry"), QStringLiteral("لا يمكن إلغاء قيد تصحيحي")};
}
ExpenseFailure ExpenseFailure::alreadyReversed() {
    return {QStringLiteral("already_reversed"), QStringLiteral("هذا المصروف مُلغى مسبقاً")};
}
ExpenseFailure ExpenseFailure::categoryNameEmpty() {
    return {QStringLiteral("category_name_empty"),
            QStringLiteral("اسم الفئة لا يمكن أن يكون فارغاً")};
}
ExpenseFailure ExpenseFailure::categoryExists() {
    return {QStringLiteral("category_exists"), QStringLiteral("هذه الفئة موجودة مسبقاً")};
}
ExpenseFailure ExpenseFailure::notPermitted() {
    return {QStringLiteral("not_permitted"), QStringLiteral("تسجيل المصاريف يحتاج صلاحية «") +
                                                 permissions::label(Permission::moveCash) +
                                                 QStringLiteral("»")};
}
ExpenseFailure ExpenseFailure::noOpenShift() {
    // Only the code and message are carried over; the result is an ExpenseFailure, so callers need
    // no handler for SaleFailure.
    const SaleFailure gate = SaleFailure::noOpenShift();
    return {gate.code(), gate.message()};
}
ExpenseFailure ExpenseFailure::dayClosed(const QString& businessDate) {
    const SaleFailure gate = SaleFailure::dayClosed(businessDate);
    return {gate.code(), gate.message()};
}

}  // namespace velora
