/*
 * Composes the Arabic warnings shown before an account deletion and turns a purge time or a role
 * string into display text. The functions keep no state and do not call each other. A missing
 * purge time or an unknown role yields a fallback text, so callers need no check of their own.
 */
#include "features/account/application/account_texts.h"

namespace velora {

// Joined with + and not with arg(), so a name that contains "%1" stays as typed.
QString staffDeletionWarning(const QString& fullName) {
    return QStringLiteral(
               "سيُحذف حساب الدخول ورقم هاتفك ورمز PIN، ولن تستطيع الدخول به مرة أخرى.\n\n"
               "الفواتير والحركات التي سجّلتها جزء من حسابات الصيدلية، فتبقى فيها باسم «موظف "
               "محذوف (") +
           fullName + QStringLiteral(")».\n\nلا يمكن التراجع عن الحذف.");
}

QString ownerDeletionWarning(const QString& pharmacyName) {
    return QStringLiteral("أنت صاحب الصيدلية، لذلك حذف حسابك يحذف الصيدلية «") + pharmacyName +
           QStringLiteral(
               "» بالكامل:\n• جميع العملاء والمذاخر والمندوبين وديونهم\n• جميع الفواتير "
               "والمرتجعات والمشتريات وحركات الصندوق وتقارير Z\n• المواد والمخزون والدفعات\n• "
               "جميع الموظفين وحساباتهم\n\nتتوقف جميع نقاط البيع عن البيع فوراً. بعد 30 يوماً "
               "تُحذف كل هذه البيانات نهائياً ولا يمكن استرجاعها.\n\nخلال الـ30 يوماً يمكنك "
               "إلغاء الحذف بتسجيل الدخول والضغط على «إلغاء الحذف».");
}

QString deletionDate(const std::optional<QDateTime>& purgeAfter) {
    if (!purgeAfter)
        return QStringLiteral("غضون 30 يوماً");
    // The date is read in the time zone the QDateTime itself carries, with no conversion to local
    // time.
    const QDate day = purgeAfter->date();
    // Day and month are padded to two digits: 5 March 2026 becomes "05/03/2026".
    return QStringLiteral("%1/%2/%3")
        .arg(day.day(), 2, 10, QLatin1Char('0'))
        .arg(day.month(), 2, 10, QLatin1Char('0'))
        .arg(day.year());
}

QString accountRoleLabel(const std::optional<QString>& role) {
    if (!role)
        return QStringLiteral("—");
    if (*role == u"owner")
        return QStringLiteral("الحساب الرئيسي");
    if (*role == u"manager")
        return QStringLiteral("مدير");
    if (*role == u"pharmacist")
        return QStringLiteral("صيدلي");
    if (*role == u"cashier")
        return QStringLiteral("كاشير");
    return QStringLiteral("—");
}

}  // namespace velora
