/*
 * Builds the refusals of shift operations as exceptions, each factory pairing a fixed code with
 * the Arabic text for the screen. The constructor writes both into the UTF-8 what() text of
 * std::runtime_error and also keeps them as members, from which toString() formats the same text
 * again. Two failures are equal only when code and message both match, so the wording is part of a
 * failure's identity.
 */
#include "domain/session/shift_failure.h"

namespace velora {

// The base is initialised before the members, so the what() text is made while both arguments are
// still whole; only then are they moved into m_code and m_message.
ShiftFailure::ShiftFailure(QString code, QString message)
    : std::runtime_error(
          QStringLiteral("ShiftFailure(%1): %2").arg(code, message).toUtf8().toStdString()),
      m_code(std::move(code)),
      m_message(std::move(message)) {}

QString ShiftFailure::toString() const {
    return QStringLiteral("ShiftFailure(%1): %2").arg(m_code, m_message);
}

ShiftFailure ShiftFailure::negativeFloat() {
    return {QStringLiteral("negative_float"),
            QStringLiteral("الرصيد الافتتاحي لا يمكن أن يكون سالباً")};
}
ShiftFailure ShiftFailure::alreadyOpen() {
    return {QStringLiteral("already_open"), QStringLiteral("توجد جلسة مفتوحة على هذا الجهاز")};
}
ShiftFailure ShiftFailure::dayClosed() {
    return {QStringLiteral("day_closed"),
            QStringLiteral("تم إغلاق يوم العمل — لا يمكن فتح جلسة جديدة")};
}
ShiftFailure ShiftFailure::notPositive() {
    return {QStringLiteral("not_positive"), QStringLiteral("المبلغ يجب أن يكون أكبر من صفر")};
}
ShiftFailure ShiftFailure::noReason() {
    return {QStringLiteral("no_reason"), QStringLiteral("حركة النقد تحتاج سبباً مكتوباً")};
}
ShiftFailure ShiftFailure::notOpen() {
    return {QStringLiteral("not_open"), QStringLiteral("الجلسة غير مفتوحة")};
}
ShiftFailure ShiftFailure::overdrawn() {
    return {QStringLiteral("overdrawn"), QStringLiteral("المبلغ أكبر من الموجود في الدرج")};
}
ShiftFailure ShiftFailure::negativeCount() {
    return {QStringLiteral("negative_count"),
            QStringLiteral("المبلغ المعدود لا يمكن أن يكون سالباً")};
}
ShiftFailure ShiftFailure::notReady() {
    return {QStringLiteral("not_ready"), QStringLiteral("الجهاز غير مُهيّأ بعد")};
}
ShiftFailure ShiftFailure::dataDiverged() {
    return {QStringLiteral("data_diverged"),
            QStringLiteral("بيانات هذا الجهاز لا تطابق الخادم — لا يمكن فتح جلسة جديدة.\n"
                           "من إعدادات النظام: «إعادة بناء البيانات».")};
}
ShiftFailure ShiftFailure::daySealed() {
    return {QStringLiteral("day_sealed"),
            QStringLiteral("تم إغلاق يوم العمل — لا يمكن تسجيل حركة نقد عليه")};
}
// The label becomes part of the message, so refusals for two different permissions share the code
// "not_allowed" and still compare unequal.
ShiftFailure ShiftFailure::notAllowed(const QString& permissionLabel) {
    return {QStringLiteral("not_allowed"),
            QStringLiteral("حسابك لا يملك صلاحية «%1».").arg(permissionLabel)};
}
ShiftFailure ShiftFailure::unexpected() {
    return {QStringLiteral("unexpected"),
            QStringLiteral("تعذّر إتمام العملية بسبب خطأ غير متوقع — حاول مرة أخرى.")};
}

}  // namespace velora
