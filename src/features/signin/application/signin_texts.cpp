/*
 * Turns the outcomes of signing in, signing up, checking a code and unlocking or setting a PIN
 * into the Arabic sentences put before a person, and derives short labels for staff. The functions
 * do not depend on one another's results. Sign-in and sign-up answer no failure with an empty
 * string, then try a fixed wording, then the result's own detail, then a general sentence. The
 * unlock and set-PIN texts skip the detail and fall back to a general sentence at once.
 */
#include "features/signin/application/signin_texts.h"

#include <QRegularExpression>

#include "domain/common/initials.h"

namespace velora::signin {

// `pinStaff` matters in the offline case alone. A returned string is empty just when there was no
// failure, so a caller may test for that.
QString signInFailureText(const AuthResult& result, bool pinStaff) {
    if (!result.failure) {
        return {};
    }
    switch (*result.failure) {
        case AuthFailure::badPhone:
            return QStringLiteral("رقم الهاتف غير صحيح. اكتبه كما تتصل به عادةً، مثل 07701234567.");
        case AuthFailure::wrongCredentials:
            return QStringLiteral("رقم الهاتف أو كلمة المرور غير صحيحة.");
        case AuthFailure::offline:
            return pinStaff ? QStringLiteral(
                                  "لا يوجد اتصال بالإنترنت. الدخول بكلمة المرور يحتاج اتصالاً.")
                            : QStringLiteral(
                                  "لا يوجد اتصال بالإنترنت. الدخول بكلمة المرور يحتاج اتصالاً؛ "
                                  "إذا كان لديك رمز PIN على هذا الجهاز استخدمه بدلاً من ذلك.");
        case AuthFailure::signInLimited:
            return QStringLiteral("محاولات خاطئة كثيرة لهذا الرقم. انتظر ربع ساعة ثم حاول مجدداً.");
        // Left by break, not return, so a failure with no wording here, such as weakPassword,
        // reaches the detail test below.
        default:
            break;
    }
    // A local error's detail never reaches a person.
    if (*result.failure != AuthFailure::localError && result.detail && !result.detail->isEmpty()) {
        return *result.detail;
    }
    return QStringLiteral("تعذّر تسجيل الدخول.");
}

// Arabic changes the noun with the number: 1 and 2 need no numeral, 7 takes the plural, 11 a
// singular form. Zero falls in the plural branch.
QString pinStaffPhrase(int count) {
    if (count == 1) {
        return QStringLiteral("موظف واحد لديه رمز");
    }
    if (count == 2) {
        return QStringLiteral("موظفان لديهما رمز");
    }
    if (count <= 10) {
        return QString::number(count) + QStringLiteral(" موظفين لديهم رمز");
    }
    return QString::number(count) + QStringLiteral(" موظفاً لديهم رمز");
}

QList<StaffMember> pinStaffOf(const QList<StaffMember>& staff, bool noPin) {
    QList<StaffMember> out;
    if (noPin) {
        return out;
    }
    for (const StaffMember& member : staff) {
        // hasPin is the one test made here; whatever else should keep a person out must be settled
        // in the list passed in.
        if (member.hasPin) {
            out.append(member);
        }
    }
    return out;
}

QString signUpFailureText(const AuthResult& result) {
    if (!result.failure) {
        return {};
    }
    switch (*result.failure) {
        case AuthFailure::badPhone:
            return QStringLiteral("رقم الهاتف غير صحيح. اكتبه كما تتصل به عادةً، مثل 07701234567.");
        case AuthFailure::phoneTaken:
            return QStringLiteral("هذا الرقم له حساب بالفعل. ارجع وسجّل الدخول بكلمة المرور.");
        case AuthFailure::weakPassword:
            return QStringLiteral("كلمة المرور قصيرة أو ضعيفة. استخدم ٨ أحرف على الأقل.");
        case AuthFailure::signupDisabled:
            return QStringLiteral("إنشاء الحسابات معطّل على هذا المشروع. راجع مسؤول النظام.");
        case AuthFailure::needsVerification:
            return QStringLiteral(
                "تم إنشاء الحساب لكن المشروع يطلب رمز تحقّق بالرسائل القصيرة، وهذه النسخة لا "
                "تتضمّن شاشة إدخاله. أوقف التحقّق بالرسائل من إعدادات المشروع، أو اطلب من "
                "مسؤول النظام تأكيد الرقم.");
        case AuthFailure::offline:
            return QStringLiteral("لا يوجد اتصال بالإنترنت. إنشاء الحساب يحتاج اتصالاً.");
        default:
            break;
    }
    // As in signInFailureText, a localError keeps its detail to itself and gets the general
    // sentence.
    if (*result.failure != AuthFailure::localError && result.detail && !result.detail->isEmpty()) {
        return *result.detail;
    }
    return QStringLiteral("تعذّر إنشاء الحساب.");
}

QString codeFailureText(AuthFailure failure) {
    switch (failure) {
        case AuthFailure::badCode:
            return QStringLiteral(
                "هذا الرمز غير صالح أو انتهت صلاحيته. اطلب من صاحب الصيدلية رمزاً جديداً.");
        case AuthFailure::offline:
            return QStringLiteral("لا يوجد اتصال بالإنترنت. التحقّق من الرمز يحتاج اتصالاً.");
        default:
            return QStringLiteral("تعذّر التحقّق من الرمز. أعد المحاولة.");
    }
}

// The match is exact and case-sensitive; an empty role also ends at the last label.
QString roleLabel(const QString& role) {
    if (role == QLatin1String("owner")) {
        return QStringLiteral("مدير النظام");
    }
    if (role == QLatin1String("manager")) {
        return QStringLiteral("مدير");
    }
    if (role == QLatin1String("pharmacist")) {
        return QStringLiteral("صيدلاني");
    }
    return QStringLiteral("كاشير");
}

QString firstName(const QString& fullName) {
    // Static, so the pattern is compiled once. The no-break space is listed beside the ASCII
    // blanks, so a name joined by one is still cut there.
    static const QRegularExpression blanks(QStringLiteral("[ \\t\\n\\r\\f\\v\\x{00A0}]+"));
    const QStringList words = fullName.trimmed().split(blanks, Qt::SkipEmptyParts);
    // A blank name leaves no words, and first() must not be called on an empty list.
    return words.isEmpty() ? QStringLiteral("؟") : words.first();
}

QString avatarLetter(const QString& fullName) {
    const QString letter = firstLetter(fullName);
    return letter.isEmpty() ? QStringLiteral("؟") : letter;
}

QString lockoutText(qint64 msLeft) {
    // Whole seconds still to wait before the last one runs out: a lockout of
    // a minute reads 0:59 at once and 0:00 in its last second.
    const qint64 seconds = msLeft > 0 ? (msLeft - 1) / 1000 : 0;
    // Example: 61,001 ms gives 61 seconds, shown as 1:01; the seconds are padded to two digits,
    // the minutes are not.
    return QStringLiteral("محاولات كثيرة خاطئة — انتظر ") + QString::number(seconds / 60) +
           QLatin1Char(':') + QStringLiteral("%1").arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString unlockFailureText(const AuthResult& result) {
    // An empty optional is unequal to every value, so a result without a failure needs no check
    // and gets the last text.
    if (result.failure == AuthFailure::wrongPin) {
        return QStringLiteral("رمز غير صحيح");
    }
    if (result.failure == AuthFailure::pinLocked) {
        return QStringLiteral("تم إيقاف المحاولات مؤقتاً");
    }
    return QStringLiteral("تعذّر الفتح");
}

QString weaknessText(PinWeakness weakness) {
    switch (weakness) {
        case PinWeakness::tooShort:
            return QStringLiteral("الرمز يجب أن يكون 4 أرقام.");
        case PinWeakness::tooLong:
            return QStringLiteral("الرمز يجب ألا يزيد على 6 أرقام.");
        case PinWeakness::notDigits:
            return QStringLiteral("أرقام فقط.");
        case PinWeakness::guessable:
            return QStringLiteral(
                "رمز سهل التخمين. زملاؤك يرونك تكتبه — اختر أرقاماً غير متسلسلة وغير متكرّرة.");
    }
    // Reached for a value none of the cases names; with no default above, a compiler can warn
    // about a new enumerator without a text.
    return {};
}

QString setPinFailureText(const AuthResult& result) {
    if (result.failure == AuthFailure::weakPin) {
        return QStringLiteral("رمز ضعيف — اختر أرقاماً غير متسلسلة وغير متكرّرة.");
    }
    return QStringLiteral("تعذّر حفظ الرمز.");
}

}  // namespace velora::signin
