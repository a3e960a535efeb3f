/*
 * Works out how long a customer has owed and what a statement row is called, falling back from
 * memo to document type and number.
 */
#include "domain/parties/party_summaries.h"

namespace velora {

std::optional<std::int64_t> CustomerSummary::daysOwing(const QDate& today) const {
    if (!owingSince)
        return std::nullopt;
    // Both sides are calendar dates, so the result is negative when `today` lies before the
    // charge's local date.
    return owingSince->toLocalTime().date().daysTo(today);
}

namespace party_ledger {

// A missing type equals none of these texts and ends at the general word.
QString docTypeWord(const std::optional<QString>& docType) {
    if (docType == QStringLiteral("sale"))
        return QStringLiteral("فاتورة بيع");
    if (docType == QStringLiteral("sale_return"))
        return QStringLiteral("إرجاع");
    if (docType == QStringLiteral("purchase"))
        return QStringLiteral("فاتورة شراء");
    if (docType == QStringLiteral("purchase_return"))
        return QStringLiteral("إرجاع للمذخر");
    return QStringLiteral("حركة حساب");
}

QString statementLabel(const std::optional<QString>& memo, const std::optional<QString>& docType,
                       const std::optional<QString>& docNo) {
    // Trimming makes a memo of blanks count as missing: with type "sale" and number " 15 " the row
    // then reads "فاتورة بيع 15".
    const QString note = memo.value_or(QString()).trimmed();
    if (!note.isEmpty())
        return note;
    const QString word = docTypeWord(docType);
    const QString number = docNo.value_or(QString()).trimmed();
    return number.isEmpty() ? word : word + QLatin1Char(' ') + number;
}

QString openingBalanceMemo() {
    return QStringLiteral("رصيد افتتاحي");
}

QString voidMemo(const QString& voucherNo) {
    return QStringLiteral("إلغاء ") + voucherNo;
}

}  // namespace party_ledger

}  // namespace velora
