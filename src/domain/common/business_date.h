#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

namespace velora {

// The pharmacy's business day runs from its day start ("HH:MM", local time)
// to the next day start, so a sale at 02:00 with a day start of "04:30"
// belongs to the day before. A day start without minutes ("6") counts as
// whole hours and trailing seconds ("04:30:00") are ignored; anything else,
// an hour above 23 or a minute above 59 included, counts as midnight.
class BusinessDate {
public:
    // The business date of an instant (its calendar date in its own time
    // zone, or the day before when its hour and minute lie before the day
    // start; seconds do not count).
    static QDate resolve(const QDateTime& instant, const QString& dayStart);

    // The first day start strictly after the instant, in local time.
    static QDateTime nextBoundary(const QDateTime& instant, const QString& dayStart);
};

}  // namespace velora
