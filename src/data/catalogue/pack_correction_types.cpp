/*
 * Translates between the backend's words and the user's. A reason becomes the word sent with a
 * correction or the label shown for it. A refusal's code and message become one failure, and a
 * finished result becomes one Arabic sentence. The functions keep no state.
 */
#include "data/catalogue/pack_correction_types.h"

namespace velora {

// This word is sent as the correction's reason, so changing it changes what the backend receives.
QString pack_correction_reason::wire(PackCorrectionReason reason) {
    return reason == PackCorrectionReason::mistyped ? QStringLiteral("mistyped")
                                                    : QStringLiteral("repacked");
}

QString pack_correction_reason::label(PackCorrectionReason reason) {
    return reason == PackCorrectionReason::mistyped ? QStringLiteral("أدخلتها خطأً")
                                                    : QStringLiteral("غيّرت الشركة التعبئة");
}

// The code decides first, and the message is consulted only for 23514. The order of the tests
// matters only inside that branch.
PackCorrectionFailure packCorrectionFailureOf(const QString& code, const QString& message) {
    using F = PackCorrectionFailure;
    if (code == QLatin1String("42501"))
        return F::notPermitted;
    if (code == QLatin1String("40001"))
        return F::stale;
    // PostgreSQL's check violation covers several rules, so the message tells them apart. The
    // fragments are matched with their exact case and the first hit wins. They have to follow the
    // backend's wording: a reworded message ends as unknown.
    if (code == QLatin1String("23514")) {
        if (message.contains(QLatin1String("negative stock")))
            return F::negativeStock;
        if (message.contains(QLatin1String("empty a batch")))
            return F::emptiesBatch;
        if (message.contains(QLatin1String("refrigerated")))
            return F::refrigerated;
        if (message.contains(QLatin1String("whole number of strips")))
            return F::packNotWhole;
        return F::unknown;
    }
    // PostgREST's codes for a login token it does not accept.
    if (code == QLatin1String("PGRST301") || code == QLatin1String("PGRST302") ||
        code == QLatin1String("PGRST303"))
        return F::sessionExpired;
    if (code == QLatin1String("P0002"))
        return F::dayClosed;
    // The function was not found, as reported by PostgREST or by PostgreSQL itself.
    if (code == QLatin1String("PGRST202") || code == QLatin1String("42883"))
        return F::serverTooOld;
    return F::unknown;
}

QString PackCorrectionResult::message() const {
    // The pulled flag matters only on success: without it, the user learns that the change is on
    // the server and still has to reach this device.
    if (!failure) {
        return pulled ? QStringLiteral("صُحّحت التعبئة")
                      : QStringLiteral("صُحّحت التعبئة على الخادم — تصل إلى هذا الجهاز مع المزامنة");
    }
    switch (*failure) {
        case PackCorrectionFailure::notPermitted:
            return QStringLiteral(
                "تصحيح التعبئة يحتاج صلاحيتي «إدارة المواد» و«الجرد» — لم يتغيّر شيء");
        case PackCorrectionFailure::stale:
            return QStringLiteral(
                "تغيّر رصيد المادة أو تعبئتها على جهاز آخر. حُدّثت الأرقام — راجعها وأكّد مرة "
                "أخرى");
        case PackCorrectionFailure::negativeStock:
            return QStringLiteral("في المادة رصيد سالب. صحّحه بالجرد أولاً، ثم صحّح التعبئة");
        case PackCorrectionFailure::emptiesBatch:
            return QStringLiteral("لا يصبح رصيد دفعة صفراً بتصحيح التعبئة — النقص يُسجّل بالجرد");
        case PackCorrectionFailure::dayClosed:
            return QStringLiteral("اليوم مغلق — أعد فتحه أولاً، فالتصحيح يُسجّل فيه");
        case PackCorrectionFailure::refrigerated:
            return QStringLiteral(
                "المادة تُحفظ مبرّدة، ورصيدها في مخزن غير مبرّد — انقله إلى مخزن مبرّد أو صحّح "
                "ظرف حفظها، ثم صحّح التعبئة");
        case PackCorrectionFailure::packNotWhole:
            return QStringLiteral("عدد الحبات لا ينقسم على عدد الأشرطة — لم يتغيّر شيء");
        case PackCorrectionFailure::sessionExpired:
            return QStringLiteral(
                "انتهت جلسة الدخول على هذا الجهاز — سجّل الدخول بكلمة المرور ثم أعد المحاولة");
        case PackCorrectionFailure::serverTooOld:
            return QStringLiteral("الخادم لم يُحدَّث بعد لتصحيح التعبئة");
        case PackCorrectionFailure::offline:
            return QStringLiteral("تصحيح التعبئة يحتاج اتصالاً بالإنترنت — لم يتغيّر شيء");
        // Leaves the switch for the general text below. There is no default label, so the compiler
        // can point out a new failure that has no text yet.
        case PackCorrectionFailure::unknown:
            break;
    }
    // Only an unknown failure shows the backend's raw answer, since no sentence of ours explains
    // it.
    if (detail)
        return QStringLiteral("تعذّر تصحيح التعبئة — لم يتغيّر شيء. ردّ الخادم: ") + *detail;
    return QStringLiteral("تعذّر تصحيح التعبئة — لم يتغيّر شيء");
}

}  // namespace velora
