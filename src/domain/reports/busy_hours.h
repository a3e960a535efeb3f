#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>
#include <utility>

namespace velora {

// A posted sale as busy hours count it.
struct BusySale {
    QDateTime at;
    std::int64_t totalIqd = 0;
};

// A cash shift: who opened it and while it ran (none: still open).
struct BusyShift {
    QDateTime openedAt;
    std::optional<QDateTime> closedAt;
    QString profileId;
};

// One weekday's hour, averaged over the days of that weekday counted.
struct BusyCell {
    double bills = 0;
    double revenue = 0;
    double staff = 0;

    std::optional<double> billsPerStaff() const {
        return staff > 0 ? std::optional<double>(bills / staff) : std::nullopt;
    }
    friend bool operator==(const BusyCell&, const BusyCell&) = default;
};

// The weekday-by-hour picture of the last eight weeks of sales, in local
// time: rows Saturday first, one cell per hour from the earliest to the latest
// hour any sale fell in.
class BusyHours {
public:
    // Bills per staff member from which another person is needed.
    static constexpr double kShortStaffedBills = 14.0;

    // Over the 56 calendar days up to `now` (today included), from the day of
    // the earliest sale when that is later; staff are the distinct people on
    // shift in each hour, a shift still open running up to `now`.
    static BusyHours build(const QDateTime& now, const QList<BusySale>& sales,
                           const QList<BusyShift>& shifts);

    const QList<int>& hours() const { return m_hours; }
    const QList<QList<BusyCell>>& cells() const { return m_cells; }
    int weeks() const { return m_weeks; }
    const BusyCell& cell(int row, int hourPosition) const { return m_cells[row][hourPosition]; }
    bool isEmpty() const { return m_hours.isEmpty(); }

    // (row, hour position) of every cell with staff and at least 14 bills per
    // staff member, in row order, then hour order.
    QList<std::pair<int, int>> shortStaffed() const;
    // The row with the most short-staffed hours (the earliest on a tie), or none.
    std::optional<int> mostShortDay() const;

    friend bool operator==(const BusyHours&, const BusyHours&) = default;

private:
    QList<int> m_hours;
    QList<QList<BusyCell>> m_cells;
    int m_weeks = 0;
};

// The row of a weekday (Monday 1 … Sunday 7): Saturday 0 … Friday 6.
int busyDayIndex(int weekday);
// "12 ص" for 0, "1 م" for 13, "12 م" for 12.
QString busyHourLabel(int hour);

}  // namespace velora
