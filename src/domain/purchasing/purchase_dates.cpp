/*
 * Converts between dates and their stored text, with invalid dates passing through monthOf() and
 * dayText() to become empty text.
 */
#include "domain/purchasing/purchase_dates.h"

#include <QStringList>

namespace velora::purchase_dates {

QDate monthOf(const QDate& date) {
    return date.isValid() ? QDate(date.year(), date.month(), 1) : QDate();
}

QString monthText(const QDate& date) {
    return dayText(monthOf(date));
}

QString dayText(const QDate& date) {
    if (!date.isValid())
        return {};
    const QChar zero = QLatin1Char('0');
    return QStringLiteral("%1-%2-%3")
        .arg(date.year(), 4, 10, zero)
        .arg(date.month(), 2, 10, zero)
        .arg(date.day(), 2, 10, zero);
}

std::optional<QDate> parseDay(const QString& text) {
    // Cutting to ten characters drops a time part: "2026-05-04T10:30" reads as 4 May 2026.
    const QStringList parts = text.trimmed().left(10).split(QLatin1Char('-'));
    if (parts.size() < 2 || parts.size() > 3)
        return std::nullopt;
    bool okYear = false;
    bool okMonth = false;
    // Starts true because the day may be absent, in which case "2026-05" reads as the first of
    // May.
    bool okDay = true;
    const int year = parts[0].toInt(&okYear);
    const int month = parts[1].toInt(&okMonth);
    const int day = parts.size() == 3 ? parts[2].toInt(&okDay) : 1;
    const QDate date(year, month, day);
    // QDate rejects impossible days such as 2026-02-30; the flags catch parts that are not
    // numbers.
    if (!okYear || !okMonth || !okDay || !date.isValid())
        return std::nullopt;
    return date;
}

}  // namespace velora::purchase_dates
