#include "domain/common/business_date.h"

#include <QRegularExpression>
#include <QTime>
#include <QtGlobal>

namespace velora {

namespace {
// Minutes after midnight of a day start: "H" or "H:MM", with a trailing ":SS"
// as a time column sends it (seconds do not count). Anything else, an hour
// outside 0-23 or a minute outside 0-59 included, is midnight with a warning:
// the text comes from synchronised data, and a boundary outside the day would
// put the next business-day change in the past.
int parseTime(const QString& dayStart) {
    static const QRegularExpression form(
        QStringLiteral("^([0-9]{1,2})(?::([0-9]{1,2})(?::([0-9]{1,2}))?)?$"));
    const QRegularExpressionMatch m = form.match(dayStart.trimmed());
    if (m.hasMatch()) {
        const int hours = m.captured(1).toInt();
        const int minutes = m.captured(2).isEmpty() ? 0 : m.captured(2).toInt();
        const int seconds = m.captured(3).isEmpty() ? 0 : m.captured(3).toInt();
        if (hours <= 23 && minutes <= 59 && seconds <= 59) {
            return hours * 60 + minutes;
        }
    }
    if (!dayStart.isEmpty()) {
        qWarning("Day start \"%s\" is not a time of day; the business day starts at 00:00",
                 qUtf8Printable(dayStart.left(40)));
    }
    return 0;
}
}  // namespace

QDate BusinessDate::resolve(const QDateTime& instant, const QString& dayStart) {
    const int start = parseTime(dayStart);
    const QTime time = instant.time();
    const QDate date = instant.date();
    return time.hour() * 60 + time.minute() < start ? date.addDays(-1) : date;
}

QDateTime BusinessDate::nextBoundary(const QDateTime& instant, const QString& dayStart) {
    const int start = parseTime(dayStart);
    // Calendar days keep the wall-clock time across a daylight-saving change,
    // where adding 24 hours would not.
    const QDateTime candidate(instant.date(), QTime(start / 60, start % 60), Qt::LocalTime);
    return candidate > instant ? candidate : candidate.addDays(1);
}

}  // namespace velora
