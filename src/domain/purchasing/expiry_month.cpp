/*
 * Reads a typed expiry month into the first day of that month and formats one back for display.
 */
#include "domain/purchasing/expiry_month.h"

#include "domain/purchasing/purchase_field_text.h"

#include <QRegularExpression>

namespace velora {

std::optional<QDate> parseExpiryMonth(const QString& text) {
    // The year alternatives together with the end anchor reject three digits. "5/27" captures 5
    // and 27, and the year becomes 2027.
    static const QRegularExpression shape(
        QStringLiteral("^\\s*(\\d{1,2})\\s*[/\\-.]\\s*(\\d{2}|\\d{4})\\s*$"));
    const QRegularExpressionMatch match = shape.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const int month = match.captured(1).toInt();
    int year = match.captured(2).toInt();
    if (year < 100)
        year += 2000;
    // The pattern still lets months such as 0 or 13 through, which would make an invalid QDate.
    if (month < 1 || month > 12 || year < 2000 || year > 2199)
        return std::nullopt;
    return QDate(year, month, 1);
}

QString formatExpiryMonth(const QDate& month) {
    return purchase_field_text::expiryText(month);
}

}  // namespace velora
