/*
 * Builds the refusals for sealing and reopening a day, pairing a stable code with the Arabic
 * message for the user. The named factories go through one constructor, which stores the parts and
 * also forms the text that what() returns. Three factories take a value, which they put both in
 * the message and in the details, so a caller can read it without parsing Arabic. Equality covers
 * the message too, so a change of wording affects comparisons with separately built failures.
 */
#include "domain/session/day_closure_failure.h"

#include "domain/common/bidi_text.h"
#include "domain/staff/permission.h"

namespace velora {

// The base class is initialised before the members, so what() is composed while code and message
// are still intact; the moves follow. Passing both to a single arg call also means that a "%1"
// inside the message is not substituted. The text is stored as UTF-8, which keeps the Arabic
// readable through what().
DayClosureFailure::DayClosureFailure(QString code, QString message, DetailMap details)
    : std::runtime_error(
          QStringLiteral("DayClosureFailure(%1): %2").arg(code, message).toUtf8().toStdString()),
      m_code(std::move(code)),
      m_message(std::move(message)),
      m_details(std::move(details)) {}

QString DayClosureFailure::toString() const {
    return QStringLiteral("DayClosureFailure(%1): %2").arg(m_code, m_message);
}

// The braced return calls the constructor directly, and leaving out the third value gives empty
// details.
DayClosureFailure DayClosureFailure::negativeCount() {
    return {QStringLiteral("negative_count"),
            QStringLiteral("المبلغ المعدود لا يمكن أن يكون سالباً")};
}
DayClosureFailure DayClosureFailure::negativeFloat() {
    return {QStringLiteral("negative_float"), QStringLiteral("الفكة لا يمكن أن تكون سالبة")};
}
DayClosureFailure DayClosureFailure::floatExceedsCount() {
    return {QStringLiteral("float_exceeds_count"),
            QStringLiteral("الفكة أكبر مما عددته في الدرج — لا يمكن ترك أكثر من الموجود")};
}
DayClosureFailure DayClosureFailure::noDrawerToSettle() {
    return {QStringLiteral("no_drawer_to_settle"),
            QStringLiteral("عدّ الدرج يحتاج درجاً مفتوحاً — أنهِ اليوم من الجلسة التي تعمل عليها")};
}
DayClosureFailure DayClosureFailure::notOwner() {
    return {QStringLiteral("not_owner"), QStringLiteral("الإغلاق القسري يتطلب صلاحية المالك")};
}
DayClosureFailure DayClosureFailure::noReason() {
    return {QStringLiteral("no_reason"), QStringLiteral("الإغلاق القسري يتطلب تسجيل السبب")};
}
// The limit is written into the sentence in Arabic-Indic digits, so a change to kMaxReasonLength
// needs this text changed as well.
DayClosureFailure DayClosureFailure::reasonTooLong() {
    return {QStringLiteral("reason_too_long"),
            QStringLiteral("السبب أطول من ٢٠٠ حرف — اختصره ثم أعد المحاولة")};
}
DayClosureFailure DayClosureFailure::alreadyClosed() {
    return {QStringLiteral("already_closed"), QStringLiteral("تم إغلاق هذا اليوم مسبقاً")};
}
DayClosureFailure DayClosureFailure::drawerNotOpen() {
    return {QStringLiteral("drawer_not_open"),
            QStringLiteral("الجلسة المطلوب إنهاؤها ليست مفتوحة")};
}
// Money counted now would include trade after the day in question, so the message sends the user
// to hand over the session and seal its day without a count.
DayClosureFailure DayClosureFailure::drawerTradedSince() {
    return {QStringLiteral("drawer_traded_since"),
            QStringLiteral("استُعمل هذا الدرج بعد يومه، فلا يُعدّ عن ذلك اليوم وحده — سلّم "
                           "الجلسة ويُختم يومها دون عدّ")};
}
DayClosureFailure DayClosureFailure::nothingToForce() {
    return {QStringLiteral("nothing_to_force"),
            QStringLiteral("جميع الجلسات مُغلقة — لا حاجة للإغلاق القسري")};
}
// With 3 sessions open, the message shows the number 3 and the details hold open_count = 3.
DayClosureFailure DayClosureFailure::drawersOpen(std::int64_t openCount) {
    return {QStringLiteral("drawers_open"),
            QStringLiteral("ما زالت ") + QString::number(openCount) +
                QStringLiteral(" جلسة مفتوحة — يجب إغلاقها أولاً"),
            DetailMap{{QStringLiteral("open_count"), openCount}}};
}
// The message passes the date through isolate because it sits inside right-to-left text; the
// details keep it as given, fit for comparison or lookup.
DayClosureFailure DayClosureFailure::nextDaySealed(const QString& nextDate) {
    return {QStringLiteral("next_day_sealed"),
            QStringLiteral("فكة هذا اليوم انتقلت إلى يوم ") + isolate(nextDate) +
                QStringLiteral(" وهو مختوم — أعد فتح ذلك اليوم أولاً ثم اختم هذا اليوم"),
            DetailMap{{QStringLiteral("next_date"), nextDate}}};
}
DayClosureFailure DayClosureFailure::earlierDayUnsealed(const QString& earlierDate) {
    return {QStringLiteral("earlier_day_unsealed"),
            QStringLiteral("يوم ") + isolate(earlierDate) +
                QStringLiteral(" لم يُختم بعد — تُختم الأيام بالترتيب، فاختم ذلك اليوم أولاً"),
            DetailMap{{QStringLiteral("earlier_date"), earlierDate}}};
}
// The message promises that nothing was recorded, so this suits a failure whose writes did not
// happen or were rolled back.
DayClosureFailure DayClosureFailure::closeFailed() {
    return {QStringLiteral("close_failed"),
            QStringLiteral("تعذّر إغلاق اليوم — لم يُسجَّل شيء. حاول مرة أخرى.")};
}
DayClosureFailure DayClosureFailure::reportFailed() {
    return {QStringLiteral("report_failed"), QStringLiteral("تعذّر حساب التقرير")};
}
// The permission's name comes from permissions::label, so the message follows that label if it is
// reworded. This refusal concerns the person's own permission; closeSessionAccount concerns the
// account signed in on the device, and its remedy is to sign in with another one.
DayClosureFailure DayClosureFailure::closeNotPermitted() {
    return {QStringLiteral("close_not_permitted"),
            QStringLiteral("حسابك لا يملك صلاحية «") + permissions::label(Permission::closeDay) +
                QStringLiteral("» — يفعّلها صاحب الصيدلية من الصلاحيات.")};
}
DayClosureFailure DayClosureFailure::closeSessionAccount() {
    return {QStringLiteral("close_session_account"),
            QStringLiteral("هذا الجهاز مسجّل بحساب لا يملك صلاحية إقفال اليوم، فسيرفضه الخادم. "
                           "سجّل الدخول بحساب يملكها على هذا الجهاز ثم أعد المحاولة.")};
}
DayClosureFailure DayClosureFailure::reopenNotOwner() {
    return {QStringLiteral("reopen_not_owner"),
            QStringLiteral("يفتح اليوم المختوم صاحب الصيدلية فقط")};
}
DayClosureFailure DayClosureFailure::reopenSessionAccount() {
    return {QStringLiteral("reopen_session_account"),
            QStringLiteral("هذا الجهاز مسجّل بحساب لا يملك صلاحية إعادة فتح اليوم، فسيرفضها "
                           "الخادم. سجّل الدخول بكلمة مرور صاحب الصيدلية على هذا الجهاز ثم أعد "
                           "المحاولة.")};
}
// The minimum of ten characters is fixed text here, so the check that leads to this refusal has to
// use the same number.
DayClosureFailure DayClosureFailure::reopenNoReason() {
    return {QStringLiteral("reopen_no_reason"),
            QStringLiteral("اكتب سبب إعادة الفتح — ١٠ أحرف على الأقل")};
}
DayClosureFailure DayClosureFailure::notClosed() {
    return {QStringLiteral("not_closed"), QStringLiteral("هذا اليوم غير مُقفل أصلاً")};
}

DayClosureFailure DayClosureFailure::reopenNotPermitted() {
    return {QStringLiteral("reopen_not_permitted"),
            QStringLiteral("حسابك لا يملك صلاحية «") + permissions::label(Permission::reopenDay) +
                QStringLiteral("» — يفعّلها صاحب الصيدلية من الصلاحيات.")};
}
// As with closeFailed, the wording tells the user the day is unchanged and may be tried again, so
// it must not follow a partly applied reopen.
DayClosureFailure DayClosureFailure::reopenFailed() {
    return {QStringLiteral("reopen_failed"),
            QStringLiteral("تعذّرت إعادة فتح اليوم — لم يتغيّر شيء. حاول مرة أخرى.")};
}

}  // namespace velora
