#include "domain/common/business_date.h"

#include <QStringList>
#include <QTime>

namespace velora {

namespace {
// Minutes after midnight of a day start "HH:MM": the hours, plus the minutes
// when there are readable ones; unreadable hours count as 0.
int parseTime(const QString& dayStart) {
    const QStringList parts = dayStart.split(QLatin1Char(':'));
    bool ok = false;
    int hours = parts.value(0).trimmed().toInt(&ok);
    if (!ok) {
        hours = 0;
    }
    int minutes = hours * 60;
    if (parts.size() > 1) {
        const int extra = parts[1].trimmed().toInt(&ok);
        if (ok) {
            minutes += extra;
        }
    }
    return minutes;
}

int floorDiv(int a, int b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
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
    // A day start beyond 24 hours (or below 0) lands on a later (or earlier)
    // day; calendar days keep the wall-clock time across a daylight-saving
    // change, where adding 24 hours would not.
    const int days = floorDiv(start, 24 * 60);
    const int inDay = start - days * 24 * 60;
    const QDateTime candidate(instant.date().addDays(days), QTime(inDay / 60, inDay % 60),
                              Qt::LocalTime);
    return candidate > instant ? candidate : candidate.addDays(1);
}

}  // namespace velora
