/*
 * Checks how a local instant maps to a business date when the day starts at a configured time
 * instead of midnight. BusinessDate::resolve gives the date an instant belongs to, and
 * BusinessDate::nextBoundary gives the moment the next one begins. Both take the day start as text
 * and treat unreadable text as midnight. The last test ties the two together, since a boundary
 * must be exactly where the resolved date changes.
 */
#include "domain/common/business_date.h"

#include <gtest/gtest.h>

namespace velora {
namespace {

// Instants are in the local zone of the machine, since the day start is a wall-clock time.
QDateTime local(int year, int month, int day, int hour, int minute, int second = 0) {
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), Qt::LocalTime);
}

TEST(BusinessDate, ResolvesAroundTheDayStart) {
    struct Case {
        const char* dayStart;
        QDateTime instant;
        QDate date;
    };
    // The day start itself belongs to the new date; anything earlier counts to the day before. One
    // unreadable part discards the whole text: reading "xx:30" as 00:30 would put 00:15 on 9
    // March, and reading "04:yy" as 04:00 would do the same to 03:59.
    const Case cases[] = {
        {"04:30", local(2026, 3, 10, 4, 29, 59), QDate(2026, 3, 9)},
        {"04:30", local(2026, 3, 10, 4, 30), QDate(2026, 3, 10)},
        {"04:30", local(2026, 3, 10, 0, 0), QDate(2026, 3, 9)},
        {"04:30", local(2026, 3, 10, 23, 59, 59), QDate(2026, 3, 10)},
        {"04:30", local(2026, 3, 1, 1, 0), QDate(2026, 2, 28)},       // across a month
        {"04:30", local(2026, 1, 1, 3, 0), QDate(2025, 12, 31)},      // and a year
        {"06:00", local(2026, 3, 10, 5, 59, 59), QDate(2026, 3, 9)},  // seconds do not count
        {"06:00", local(2026, 3, 10, 6, 0), QDate(2026, 3, 10)},
        {"6", local(2026, 3, 10, 5, 59), QDate(2026, 3, 9)},  // hours only
        {"6", local(2026, 3, 10, 6, 0), QDate(2026, 3, 10)},
        {"00:00", local(2026, 3, 10, 0, 0), QDate(2026, 3, 10)},
        {"", local(2026, 3, 10, 0, 0), QDate(2026, 3, 10)},
        {"04:30:00", local(2026, 3, 10, 4, 29), QDate(2026, 3, 9)},  // as a time column sends it
        {"04:30:00", local(2026, 3, 10, 4, 30), QDate(2026, 3, 10)},
        {"ab", local(2026, 3, 10, 0, 0), QDate(2026, 3, 10)},  // unreadable: midnight
        {"xx:30", local(2026, 3, 10, 0, 15), QDate(2026, 3, 10)},
        {"04:yy", local(2026, 3, 10, 3, 59), QDate(2026, 3, 10)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BusinessDate::resolve(c.instant, QString::fromLatin1(c.dayStart)), c.date)
            << c.dayStart << " at " << c.instant.toString(Qt::ISODate).toStdString();
    }
}

TEST(BusinessDate, NextBoundaryIsTheFirstDayStartStrictlyAfter) {
    struct Case {
        const char* dayStart;
        QDateTime instant;
        QDateTime boundary;
    };
    // An instant exactly on the boundary gets the following day's, so a caller that asks again at
    // the boundary moves forward.
    const Case cases[] = {
        {"04:30", local(2026, 3, 10, 4, 30), local(2026, 3, 11, 4, 30)},
        {"04:30", local(2026, 3, 10, 4, 29, 59), local(2026, 3, 10, 4, 30)},
        {"04:30", local(2026, 3, 10, 12, 0), local(2026, 3, 11, 4, 30)},
        {"04:30", local(2026, 12, 31, 23, 0), local(2027, 1, 1, 4, 30)},
        {"6", local(2026, 3, 10, 1, 0), local(2026, 3, 10, 6, 0)},
        {"ab", local(2026, 3, 10, 1, 0), local(2026, 3, 11, 0, 0)},
        {"00:00", local(2026, 3, 10, 0, 0), local(2026, 3, 11, 0, 0)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BusinessDate::nextBoundary(c.instant, QString::fromLatin1(c.dayStart)),
                  c.boundary)
            << c.dayStart << " at " << c.instant.toString(Qt::ISODate).toStdString();
    }
}

// Day starts come from synchronised data: every text outside a time of day is
// midnight, so the next boundary always lies within a day after the instant.
TEST(BusinessDate, DayStartsOutsideTheDayCountAsMidnight) {
    // Covers signs, parts out of range, too many parts, trailing text and numbers near the int
    // limit, which would overflow if turned into minutes unchecked. Seconds are range-checked too,
    // although they do not shift the result.
    const char* hostile[] = {"-23:59",  "-1",          "24:00",      "25",           "12:60",
                             "4:30:60", "99999999:00", "2147483647", "0:2147483647", "4:30:00:00",
                             "4.5",     "+4:30",       "04:30 pm"};
    const QDateTime instant = local(2026, 3, 10, 15, 20);
    for (const char* text : hostile) {
        const QString dayStart = QString::fromLatin1(text);
        EXPECT_EQ(BusinessDate::nextBoundary(instant, dayStart), local(2026, 3, 11, 0, 0)) << text;
        // Midnight is the sharpest probe: a day start read as later than 00:00 would give 9 March.
        EXPECT_EQ(BusinessDate::resolve(local(2026, 3, 10, 0, 0), dayStart), QDate(2026, 3, 10))
            << text;
    }
}

TEST(BusinessDate, BoundaryStartsTheNextBusinessDate) {
    const QDateTime start = local(2026, 5, 20, 2, 0);
    const QString dayStart = QStringLiteral("04:30");
    const QDateTime boundary = BusinessDate::nextBoundary(start, dayStart);
    // 02:00 on 20 May lies before 04:30, so the boundary is 04:30 that same day. One second
    // earlier still belongs to 19 May.
    EXPECT_EQ(BusinessDate::resolve(boundary.addSecs(-1), dayStart), QDate(2026, 5, 19));
    EXPECT_EQ(BusinessDate::resolve(boundary, dayStart), QDate(2026, 5, 20));
}

}  // namespace
}  // namespace velora
