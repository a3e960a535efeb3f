/*
 * Maps edit-log field keys to the Arabic labels a reader sees, and supplies the fixed texts and
 * month form used as logged values. The functions keep no state.
 */
#include "data/documents/document_edit_fields.h"

namespace velora::document_fields {

QString label(const QString& field) {
    if (field == supplier)
        return QStringLiteral("المذخر");
    if (field == supplierDocNo)
        return QStringLiteral("رقم القائمة");
    if (field == batchNumber)
        return QStringLiteral("رقم الوجبة");
    if (field == expiryDate)
        return QStringLiteral("تاريخ الصلاحية");
    if (field == reason)
        return QStringLiteral("السبب");
    if (field == note)
        return QStringLiteral("الملاحظة");
    if (field == extNo)
        return QStringLiteral("رقم وصل المذخر");
    if (field == voidStamp)
        return QStringLiteral("الحالة");
    return field;
}

QString activeValue() {
    return QStringLiteral("نشط");
}

QString missingName() {
    return QStringLiteral("—");
}

// The day is dropped and both numbers are zero-padded: 17 March 2025 gives "2025-03-01", so two
// dates within one month yield equal texts.
QString monthValue(const QDate& date) {
    return QStringLiteral("%1-%2-01")
        .arg(date.year(), 4, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'));
}

}  // namespace velora::document_fields
