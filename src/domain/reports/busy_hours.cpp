/*
 * Builds a weekday-by-hour grid of average bills, takings and staff from raw sales and shifts.
 * build() first keeps the sales inside the window, which fix the hour columns and the first
 * counted day, then sums per cell and last divides by how often each weekday occurred. The shifts
 * are matched against those same days and hours. shortStaffed() reads the finished averages, and
 * mostShortDay() counts its results per row.
 */
#include "domain/reports/busy_hours.h"

#include <QDate>
#include <QSet>

#include <algorithm>
#include <array>

namespace velora {

int busyDayIndex(int weekday) {
    // The added 7 lifts negative remainders: Monday is (1 - 6) % 7 = -5, which becomes 2, while
    // Saturday gives 0 and Friday 6.
    return ((weekday - 6) % 7 + 7) % 7;
}

QString busyHourLabel(int hour) {
    // Hours 0 and 12 both read as 12, and 15 reads as 3.
    const int twelve = hour % 12 == 0 ? 12 : hour % 12;
    return QString::number(twelve) + (hour < 12 ? QStringLiteral(" ص") : QStringLiteral(" م"));
}

BusyHours BusyHours::build(const QDateTime& now, const QList<BusySale>& sales,
                           const QList<BusyShift>& shifts) {
    const QDateTime localNow = now.toLocalTime();
    const QDate today = localNow.date();
    // 55 days back plus today makes 56 days, so a full window holds each weekday eight times.
    const QDate fromDay = today.addDays(-55);
    const QDateTime from = fromDay.startOfDay();

    struct Kept {
        QDateTime at;
        std::int64_t total;
    };
    QList<Kept> kept;
    kept.reserve(sales.size());
    QDate firstSaleDay;
    int minHour = 24;
    int maxHour = -1;
    for (const BusySale& sale : sales) {
        if (!sale.at.isValid() || sale.at < from || sale.at > now)
            continue;
        // Weekday and hour are both taken from local time, so a sale lands in the row and column
        // of the same local day.
        const QDateTime at = sale.at.toLocalTime();
        kept.append({at, sale.totalIqd});
        if (!firstSaleDay.isValid() || at.date() < firstSaleDay)
            firstSaleDay = at.date();
        minHour = std::min(minHour, at.time().hour());
        maxHour = std::max(maxHour, at.time().hour());
    }
    BusyHours result;
    // With no sale kept, minHour and maxHour still hold their start values, so the result stays
    // empty with 0 weeks.
    if (kept.isEmpty())
        return result;

    for (int h = minHour; h <= maxHour; ++h)
        result.m_hours.append(h);
    const int hourCount = static_cast<int>(result.m_hours.size());

    // The counted days, stepped by calendar date.
    std::array<int, 7> dayCount{};
    QList<QDate> days;
    // Days without sales are counted too and pull the averages down; the days before the first
    // sale are not.
    for (QDate d = std::max(firstSaleDay, fromDay); d <= today; d = d.addDays(1)) {
        ++dayCount[static_cast<std::size_t>(busyDayIndex(d.dayOfWeek()))];
        days.append(d);
    }

    std::array<QList<double>, 7> bills;
    std::array<QList<double>, 7> takings;
    std::array<QList<double>, 7> staff;
    for (std::size_t r = 0; r < 7; ++r) {
        bills[r] = QList<double>(hourCount, 0.0);
        takings[r] = QList<double>(hourCount, 0.0);
        staff[r] = QList<double>(hourCount, 0.0);
    }
    for (const Kept& sale : kept) {
        const auto row = static_cast<std::size_t>(busyDayIndex(sale.at.date().dayOfWeek()));
        const int position = sale.at.time().hour() - minHour;
        bills[row][position] += 1;
        takings[row][position] += static_cast<double>(sale.total);
    }

    // Only the shifts that reach into the counted days matter.
    struct Span {
        QDateTime start;
        QDateTime end;
        QString who;
    };
    QList<Span> spans;
    const QDateTime firstStart = days.isEmpty() ? now : days.first().startOfDay();
    for (const BusyShift& shift : shifts) {
        const QDateTime end = shift.closedAt ? *shift.closedAt : now;
        // A shift that ended exactly when the first counted day starts is dropped, in line with
        // the overlap test below.
        if (!shift.openedAt.isValid() || end <= firstStart || shift.openedAt > now)
            continue;
        spans.append({shift.openedAt, end, shift.profileId});
    }
    QSet<QString> onShift;
    for (const QDate& day : days) {
        const auto row = static_cast<std::size_t>(busyDayIndex(day.dayOfWeek()));
        for (int position = 0; position < hourCount; ++position) {
            const QDateTime start(day, QTime(result.m_hours[position], 0));
            const QDateTime end = start.addSecs(3600);
            onShift.clear();
            for (const Span& span : spans) {
                // The hour is half-open: a shift ending at 10:00 is absent from the 10:00 hour,
                // while one from 9:50 to 10:10 counts fully in both hours. The set counts a person
                // with two shifts in one hour once.
                if (span.start < end && span.end > start)
                    onShift.insert(span.who);
            }
            staff[row][position] += static_cast<double>(onShift.size());
        }
    }

    // Rounds up to started weeks: 8 days give 14 / 7 = 2, and 56 days give 62 / 7 = 8.
    result.m_weeks = std::clamp(static_cast<int>((days.size() + 6) / 7), 1, 8);
    for (std::size_t r = 0; r < 7; ++r) {
        QList<BusyCell> row;
        row.reserve(hourCount);
        const double n = dayCount[r];
        for (int position = 0; position < hourCount; ++position) {
            // A weekday has no counted day when the history is shorter than a week; its cells stay
            // zero instead of dividing by 0.
            if (n == 0) {
                row.append(BusyCell{});
            } else {
                row.append(BusyCell{bills[r][position] / n, takings[r][position] / n,
                                    staff[r][position] / n});
            }
        }
        result.m_cells.append(row);
    }
    return result;
}

QList<std::pair<int, int>> BusyHours::shortStaffed() const {
    QList<std::pair<int, int>> found;
    for (int r = 0; r < m_cells.size(); ++r) {
        for (int position = 0; position < m_cells[r].size(); ++position) {
            const BusyCell& c = m_cells[r][position];
            // Both averages share the same divisor, so the ratio equals total bills per
            // person-hour. An average of 28 bills with 2 staff is exactly 14 and is included; an
            // hour with bills but no shift is skipped.
            if (c.staff > 0 && c.bills / c.staff >= kShortStaffedBills)
                found.append({r, position});
        }
    }
    return found;
}

std::optional<int> BusyHours::mostShortDay() const {
    std::array<int, 7> perRow{};
    for (const auto& [row, position] : shortStaffed())
        ++perRow[static_cast<std::size_t>(row)];
    std::optional<int> best;
    for (int r = 0; r < 7; ++r) {
        // The strict comparison keeps the earlier row on a tie, and rows without a short-staffed
        // hour cannot win.
        if (perRow[static_cast<std::size_t>(r)] > 0 &&
            (!best ||
             perRow[static_cast<std::size_t>(r)] > perRow[static_cast<std::size_t>(*best)]))
            best = r;
    }
    return best;
}

}  // namespace velora
