/*
 * Converts between instant text and UTC QDateTime values: one pattern splits the text, Qt's date
 * and time types check the ranges, and the offset is applied last. canonicalInstantFrom chains the
 * parser and the formatter, so refused text ends as nullopt before anything is formatted.
 */
#include "core/utils/instant_text.h"

#include <QRegularExpression>

namespace velora {

QString canonicalInstantText(const QDateTime& instant) {
    return instant.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QLatin1Char('Z');
}

std::optional<QDateTime> parseInstant(const QString& text) {
    // [0-9] rather than \d: other digit sets are not instants.
    static const QRegularExpression form(
        QStringLiteral("^([0-9]{4})-([0-9]{2})-([0-9]{2})[Tt "
                       "]([0-9]{2}):([0-9]{2})(?::([0-9]{2})(?:[.,]([0-9]+))?)?"
                       "[ ]?(?:([Zz])|([+-])([0-9]{2})(?::?([0-9]{2}))?)?$"));
    const auto m = form.match(text.trimmed());
    if (!m.hasMatch()) {
        return std::nullopt;
    }
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const int hour = m.captured(4).toInt();
    const int minute = m.captured(5).toInt();
    const int second = m.captured(6).isEmpty() ? 0 : m.captured(6).toInt();
    int millis = 0;
    if (const QString fraction = m.captured(7); !fraction.isEmpty()) {
        // Padding before cutting gives the digits their place value: "5" becomes "500" (500 ms),
        // "05" becomes "050" (50 ms) and "123456" becomes "123".
        millis = (fraction + QStringLiteral("00")).left(3).toInt();
    }
    const QTime time(hour, minute, second, millis);
    // The pattern checks only digit counts; month 13, 30 February or hour 24 is refused here.
    if (!date.isValid() || !time.isValid()) {
        return std::nullopt;
    }
    int offsetSeconds = 0;
    if (!m.captured(9).isEmpty()) {
        const int hours = m.captured(10).toInt();
        const int minutes = m.captured(11).isEmpty() ? 0 : m.captured(11).toInt();
        if (hours > 23 || minutes > 59) {
            return std::nullopt;
        }
        // "-03:30" gives (3 * 60 + 30) * 60 = 12600, negated below, so 12:00 becomes 15:30 UTC.
        offsetSeconds = (hours * 60 + minutes) * 60;
        if (m.captured(9) == QLatin1String("-")) {
            offsetSeconds = -offsetSeconds;
        }
    }
    const QDateTime local(date, time, Qt::OffsetFromUTC, offsetSeconds);
    if (!local.isValid()) {
        return std::nullopt;
    }
    return local.toUTC();
}

std::optional<QString> canonicalInstantFrom(const QString& text) {
    const auto instant = parseInstant(text);
    if (!instant) {
        return std::nullopt;
    }
    return canonicalInstantText(*instant);
}

}  // namespace velora
