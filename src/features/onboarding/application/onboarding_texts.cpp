/*
 * Supplies the input checks and the Arabic wording of the onboarding screen, as free functions
 * whose results depend on their arguments alone. The checks trim what was typed before judging it.
 * The failure texts are chosen from the AuthFailure in the result, and createStage maps a step
 * number to the state of each progress row.
 */
#include "features/onboarding/application/onboarding_texts.h"
#include "domain/common/bidi_text.h"
#include "domain/common/isolated_path.h"

#include <QRegularExpression>

namespace velora::onboarding {

namespace {

// Compiled once and then shared. The hour is 00 to 19 or 20 to 23, so 08:00 and 23:59 match while
// 8:00 and 24:00 do not.
const QRegularExpression& timePattern() {
    static const QRegularExpression pattern(QStringLiteral("^([01][0-9]|2[0-3]):([0-5][0-9])$"));
    return pattern;
}

}  // namespace

bool isDayStart(const QString& text) {
    return timePattern().match(text.trimmed()).hasMatch();
}

bool canCreate(const QString& pharmacyName, const QString& ownerName, const QString& dayStart) {
    return !pharmacyName.trimmed().isEmpty() && !ownerName.trimmed().isEmpty() &&
           isDayStart(dayStart);
}

// An empty field is not marked as wrong, although it still keeps canCreate false: "25:00" gives
// true here, blanks alone give false.
bool dayStartInvalid(const QString& dayStart) {
    return !dayStart.trimmed().isEmpty() && !isDayStart(dayStart);
}

QString roundingPreview(std::int64_t step) {
    if (step == 0) {
        return QStringLiteral("بدون تقريب");
    }
    return QStringLiteral("يُقرَّب لأقرب ") + QString::number(step) + QStringLiteral(" د.ع");
}

// badCode covers two cases: with a code sent, that code was refused; without one, the text asks
// for it. Other failures get the general sentence about having no valid invitation.
QString claimMessage(const AuthResult& result, bool codeSent) {
    if (result.failure == AuthFailure::badCode) {
        return codeSent
                   ? QStringLiteral(
                         "الرمز غير صحيح أو انتهت الدعوة، أو أنها لرقم هاتف آخر. تأكّد "
                         "من الرمز، أو اطلب من المالك دعوة جديدة.")
                   : QStringLiteral("اكتب رمز الدعوة المكوّن من ٨ أحرف الذي أعطاك إياه المالك.");
    }
    return QStringLiteral(
        "لا توجد دعوة سارية لرقم هاتفك. اطلب من المالك إرسال دعوة جديدة، أو "
        "أنشئ صيدلية جديدة إذا كنت المالك.");
}

// Must stay the same condition as the second badCode text above, so that the code field appears
// together with the sentence asking for it.
bool claimRevealsCode(const AuthResult& result, bool codeSent) {
    return result.failure == AuthFailure::badCode && !codeSent;
}

QString waitingText() {
    return QStringLiteral(
        "تمّ ذلك على الخادم، لكن لا يوجد اتصال لإكمال ربط هذا الجهاز بالصيدلية. ننتظر عودة "
        "الاتصال ونعيد المحاولة تلقائياً.");
}

QString createFailureText(const AuthResult& result) {
    // A result that carries no failure counts as unknown and so takes the default branch down to
    // the detail text.
    switch (result.failure.value_or(AuthFailure::unknown)) {
        case AuthFailure::pharmacyExists:
            return QStringLiteral(
                       "هذا الحساب مرتبط بصيدلية بالفعل، لكن الجلسة الحالية لا تحمل هوية الصيدلية "
                       "— "
                       "ولهذا ظهرت هذه الشاشة.\n\nأعد تشغيل التطبيق مرة واحدة. إذا تكرّرت الرسالة "
                       "فالسبب "
                       "في الخادم لا في الجهاز: فعّل custom access token hook على الدالة "
                       "fn_custom_access_token من لوحة ") +
                   isolatedPath({QStringLiteral("Supabase"), QStringLiteral("Authentication"),
                                 QStringLiteral("Hooks")}) +
                   QLatin1Char('.');
        case AuthFailure::wrongCredentials:
            return QStringLiteral("انتهت صلاحية الجلسة. ادخل بكلمة المرور مرة أخرى.");
        case AuthFailure::offline:
            return QStringLiteral("لا يوجد اتصال بالإنترنت. إنشاء الصيدلية يحتاج اتصالاً.");
        default:
            break;
    }
    if (result.detail && !result.detail->isEmpty()) {
        return *result.detail;
    }
    return QStringLiteral("تعذّر إنشاء الصيدلية.");
}

// Only step 2 changes anything: row 0 goes from running to done and row 1 from waiting to running.
// Row 1 has no done state here.
Stage createStage(int row, int step) {
    if (row == 0) {
        return step == 2 ? Stage::done : Stage::running;
    }
    return step == 2 ? Stage::running : Stage::waiting;
}

}  // namespace velora::onboarding
