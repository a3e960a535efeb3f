/*
 * Decides whether a typed device code may be used and words the answers for the screen. Typed text
 * passes through codeInUse before it is compared, while the registered list is taken as it stands,
 * so an entry is found only if it is already trimmed and upper-case. The functions depend on their
 * arguments alone, so the same input can be checked again on each keystroke.
 */
#include "features/provisioning/application/provision_rules.h"

#include <QRegularExpression>

namespace velora::provisioning {

QString codeInUse(const QString& typed) {
    return typed.trimmed().toUpper();
}

// Takes the lowest gap, not the number after the highest: with POS1 and POS3 registered it gives
// POS2.
QString suggestCode(const QStringList& registered) {
    for (int n = 1; n <= 99; ++n) {
        const QString code = QStringLiteral("POS") + QString::number(n);
        if (!registered.contains(code)) {
            return code;
        }
    }
    return QStringLiteral("POS");
}

bool isTaken(const QString& typed, const QStringList& registered) {
    return registered.contains(codeInUse(typed));
}

std::optional<QString> codeProblem(const QString& typed, const QStringList& registered,
                                   bool sameDeviceConfirmed, const QString& retiredTyped) {
    // Matched after upper-casing, so "pos1" passes as POS1, while "P" fails on length and "POS-1"
    // on the hyphen.
    static const QRegularExpression format(QStringLiteral("^[A-Z0-9]{2,6}$"));
    const QString code = codeInUse(typed);
    if (code.isEmpty()) {
        return QStringLiteral("أدخل رمز الجهاز.");
    }
    if (!format.match(code).hasMatch()) {
        return QStringLiteral("من ٢ إلى ٦ أحرف إنجليزية أو أرقام، مثل POS1.");
    }
    if (registered.contains(code) && !sameDeviceConfirmed) {
        return QStringLiteral("الرمز ") + code +
               QStringLiteral(
                   " مسجّل على جهاز في هذه الصيدلية. إن كان هذا هو الجهاز نفسه بعد "
                   "إعادة التثبيت، أكّد ذلك أدناه.");
    }
    // Reached with a registered code only once the same device is confirmed. An empty
    // `retiredTyped` never equals a code that passed the format check, so a caller that leaves out
    // the argument is refused for a registered code.
    if (registered.contains(code) && codeInUse(retiredTyped) != code) {
        return QStringLiteral("اكتب الرمز ") + code +
               QStringLiteral(
                   " في خانة التأكيد لتؤكّد أن الجهاز القديم لم يعد يُستخدم. جهازان يعملان "
                   "بالرمز نفسه يُصدران أرقام فواتير مكرّرة.");
    }
    return std::nullopt;
}

QString reclaimText(const QString& code) {
    return QStringLiteral("يواصل ") + code +
           QStringLiteral(
               " ترقيمه من حيث انتهى، وتبقى فواتيره وجلساته السابقة منسوبة إليه. لا "
               "تؤكّد هذا لجهاز ثانٍ جديد.\n\nتنبيه: إن بقي الجهاز القديم يعمل بهذا الرمز "
               "فسيُصدر الجهازان أرقام فواتير مكرّرة. أوقف الجهاز القديم نهائياً قبل "
               "المتابعة. لن يُصدر هذا الجهاز أي فاتورة قبل اكتمال تنزيل بيانات الصيدلية.");
}

QString retiredPrompt(const QString& code) {
    return QStringLiteral("اكتب ") + code +
           QStringLiteral(" لتأكيد أن الجهاز القديم لم يعد يُستخدم");
}

// Follows half-typed input without checking its format: "pos2" gives INV-POS2-000001, and blank
// input puts an ellipsis in place of the code.
QString previewNumber(const QString& typed) {
    const QString code = codeInUse(typed);
    return QStringLiteral("INV-") + (code.isEmpty() ? QStringLiteral("…") : code) +
           QStringLiteral("-000001");
}

QString failureText(const AuthResult& result) {
    if (result.failure == AuthFailure::notPermitted) {
        return QStringLiteral(
            "هذا الحساب لا يملك صلاحية تهيئة جهاز. سجّل الدخول بحساب صاحب "
            "الصيدلية أو المدير.");
    }
    if (result.detail == QStringLiteral("code_format")) {
        return QStringLiteral("من ٢ إلى ٦ أحرف إنجليزية أو أرقام، مثل POS1.");
    }
    return QStringLiteral("تعذّرت تهيئة الجهاز. أعد المحاولة أو راجع الدعم.");
}

bool mayProvision(const QString& role) {
    return role == QStringLiteral("owner") || role == QStringLiteral("manager");
}

}  // namespace velora::provisioning
