/*
 * Reads dates stored as text, trying the longer forms before the month alone. dateTimeOf and
 * dateOf move an instant to local time, which can change its day, whereas writtenDateOf takes the
 * day from the text: for "2026-05-01T23:30:00Z" at UTC+3 that is 2 May against 1 May.
 */
#include "data/inventory/stock_dates.h"

#include "core/utils/instant_text.h"

#include <QTime>

namespace velora::stock_dates {

std::optional<QDateTime> dateTimeOf(const std::optional<QString>& text) {
    if (!text)
        return std::nullopt;
    const QString trimmed = text->trimmed();
    // Ten characters are a bare date. Longer text that is no instant still gets its first ten
    // characters tried below.
    if (trimmed.size() > 10) {
        if (const auto instant = parseInstant(trimmed))
            return instant->toLocalTime();
    }
    QDate date = QDate::fromString(trimmed.left(10), Qt::ISODate);
    if (!date.isValid() && trimmed.size() == 7)
        date = QDate::fromString(trimmed, QStringLiteral("yyyy-MM"));
    if (!date.isValid())
        return std::nullopt;
    return QDateTime(date, QTime(0, 0));
}

std::optional<QDate> dateOf(const std::optional<QString>& text) {
    const auto at = dateTimeOf(text);
    if (!at)
        return std::nullopt;
    return at->date();
}

std::optional<QDate> writtenDateOf(const std::optional<QString>& text) {
    if (!text)
        return std::nullopt;
    const QString trimmed = text->trimmed();
    // Refuses "2026-05-011", which would otherwise be cut to 1 May.
    if (trimmed.size() > 10 && trimmed.at(10) != QLatin1Char('T') &&
        trimmed.at(10) != QLatin1Char(' '))
        return std::nullopt;
    QDate date = QDate::fromString(trimmed.left(10), Qt::ISODate);
    if (!date.isValid() && trimmed.size() == 7)
        date = QDate::fromString(trimmed, QStringLiteral("yyyy-MM"));
    if (!date.isValid())
        return std::nullopt;
    return date;
}

}  // namespace velora::stock_dates
