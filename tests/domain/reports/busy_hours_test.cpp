// The weekday-by-hour picture of sales and staff, in Baghdad time.

#include "domain/reports/busy_hours.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <ctime>

namespace velora {
namespace {

// Feeds sales and shifts to the busy-hours builder at a fixed moment and checks the resulting grid
// of weekdays by hours. The fixture switches the process to Baghdad time before each test, because
// the sample times are local ones. Cells hold averages per weekday, so expected values depend on
// how many such days lie between the first counted sale and now. Shifts add staff to hours that
// sales have already put in the grid, and the ratio of the two marks short-staffed cells.
class BusyHoursTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_savedTz = qgetenv("TZ");
        qputenv("TZ", "Asia/Baghdad");
        // The C library keeps its own copy of the zone, so tzset must follow the change of the
        // variable.
        tzset();
    }
    void TearDown() override {
        qputenv("TZ", m_savedTz);
        tzset();
    }
    // A local time on a day of March 2026 (10 March is a Tuesday).
    static QDateTime at(int day, int hour, int minute = 0) {
        return QDateTime(QDate(2026, 3, day), QTime(hour, minute));
    }
    static QDateTime inJanuary(int day, int hour) {
        return QDateTime(QDate(2026, 1, day), QTime(hour, 0));
    }
    static QList<BusySale> salesAt(const QList<QDateTime>& times, std::int64_t total = 1000) {
        QList<BusySale> out;
        for (const QDateTime& t : times)
            out.append({t, total});
        return out;
    }
    static QList<BusySale> repeated(const QDateTime& t, int count) {
        return salesAt(QList<QDateTime>(count, t));
    }

    // Tuesday 10 March 2026 at 20:00. The 56-day window ending on this day opens on 14 January: 18
    // days of January, 28 of February and 10 of March.
    const QDateTime m_now = at(10, 20);
    // Rows start on Saturday as 0, which puts Tuesday at 3.
    static constexpr int kTuesday = 3;
    QByteArray m_savedTz;
};

TEST_F(BusyHoursTest, NoSaleInTheWindowIsTheEmptyPictureWhateverTheShifts) {
    const QList<BusyShift> shifts = {{at(10, 8), std::nullopt, "a"}};
    // Three ways to have nothing to count: no sales, one an hour after now, and one an hour before
    // the window opens. The open shift does not create a grid by itself.
    for (const QList<BusySale>& sales :
         {QList<BusySale>{}, salesAt({at(10, 21)}), salesAt({inJanuary(13, 23)})}) {
        const BusyHours b = BusyHours::build(m_now, sales, shifts);
        EXPECT_TRUE(b.isEmpty());
        EXPECT_EQ(b.weeks(), 0);
        EXPECT_TRUE(b.cells().isEmpty());
        EXPECT_FALSE(b.mostShortDay());
    }
}

TEST_F(BusyHoursTest, SalesOnlyTodayAreTheirOwnRawCounts) {
    // After now, and before the 56 days (14 January is the first), never count.
    QList<BusySale> sales = salesAt({at(10, 9, 10), at(10, 9, 50), at(10, 11)}, 2500);
    sales += salesAt({at(10, 20, 1), inJanuary(13, 23)});
    const BusyHours b = BusyHours::build(m_now, sales, {});
    EXPECT_EQ(b.hours(), (QList<int>{9, 10, 11}));
    EXPECT_EQ(b.weeks(), 1);
    ASSERT_EQ(b.cells().size(), 7);
    EXPECT_EQ(b.cell(kTuesday, 0), (BusyCell{2, 5000, 0}));
    // No sale fell in hour 10, but it lies between 9 and 11, so it keeps an empty cell.
    EXPECT_EQ(b.cell(kTuesday, 1), (BusyCell{}));
    EXPECT_EQ(b.cell(kTuesday, 2), (BusyCell{1, 2500, 0}));
    for (int row = 0; row < 7; ++row) {
        if (row != kTuesday) {
            EXPECT_EQ(b.cells()[row], QList<BusyCell>(3)) << row;
        }
    }
}

TEST_F(BusyHoursTest, AveragesRunOverTheDaysSinceTheFirstSaleUpToEightWeeks) {
    // Ten days, 1 to 10 March: Sunday, Monday and Tuesday twice, the rest once.
    {
        // The span starts at the first sale, 1 March. Ten days make two started weeks, and 3 and
        // 10 March are both Tuesdays, so one bill over two days is 0.5. Saturday occurs once, on
        // the 7th, and keeps 1.0.
        const BusyHours b =
            BusyHours::build(m_now, salesAt({at(1, 10), at(10, 10), at(7, 10)}), {});
        EXPECT_EQ(b.weeks(), 2);
        EXPECT_EQ(b.cell(kTuesday, 0).bills, 0.5);
        EXPECT_EQ(b.cell(1, 0).bills, 0.5);  // Sunday 1 March
        EXPECT_EQ(b.cell(0, 0).bills, 1.0);  // Saturday 7 March
    }
    // A sale at 10:00 on each of the 56 days: every row divides by 8.
    {
        QList<BusySale> sales;
        for (int back = 0; back < 56; ++back)
            sales.append({at(10, 10).addDays(-back), 100});
        // This midnight sale also stretches the hours back to 0, so position 10 below is hour 10.
        sales.append({inJanuary(14, 0), 100});  // the first minute counts
        const BusyHours b = BusyHours::build(m_now, sales, {});
        EXPECT_EQ(b.weeks(), 8);
        EXPECT_EQ(b.hours(), (QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
        for (int row = 0; row < 7; ++row)
            EXPECT_EQ(b.cell(row, 10), (BusyCell{1, 100, 0})) << row;
        EXPECT_EQ(b.cell(busyDayIndex(3), 0).bills, 1.0 / 8);  // 14 January, a Wednesday
    }
}

TEST_F(BusyHoursTest, HoursRunContiguouslyBetweenTheEarliestAndLatestSale) {
    const BusyHours b = BusyHours::build(m_now, salesAt({at(9, 8, 40), at(9, 21, 5)}), {});
    // From 8:40 to 21:05 covers hours 8 to 21, both included, which makes 14.
    ASSERT_EQ(b.hours().size(), 14);
    EXPECT_EQ(b.hours().first(), 8);
    EXPECT_EQ(b.hours().last(), 21);
    const int monday = busyDayIndex(1);
    EXPECT_EQ(b.cell(monday, 0).bills, 1.0);
    EXPECT_EQ(b.cell(monday, 13).bills, 1.0);
    for (int position = 1; position < 13; ++position)
        EXPECT_EQ(b.cell(monday, position), BusyCell{}) << position;
}

TEST_F(BusyHoursTest, StaffAreDistinctPeopleOnShiftWithAnOpenShiftRunningToNow) {
    const QList<BusyShift> shifts = {
        {at(10, 8), std::nullopt, "a"},        // open at now
        {at(10, 8, 30), at(10, 9, 30), "a"},   // overlaps a's own open shift
        {at(10, 7), at(10, 10), "b"},          // ends as hour 10 begins
        {inJanuary(1, 8), std::nullopt, "c"},  // opened long before the window, still open
    };
    const BusyHours b = BusyHours::build(m_now, salesAt({at(10, 9), at(10, 19, 30)}), shifts);
    EXPECT_EQ(b.hours().first(), 9);
    // Person a has two overlapping shifts and counts once. In the next hour b is gone, because a
    // shift that ends at 10:00 does not reach into hour 10.
    EXPECT_EQ(b.cell(kTuesday, 0).staff, 3.0);   // a, b, c
    EXPECT_EQ(b.cell(kTuesday, 1).staff, 2.0);   // a, c
    EXPECT_EQ(b.cell(kTuesday, 10).staff, 2.0);  // 19:00, up to now
}

TEST_F(BusyHoursTest, ShortStaffedFromFourteenBillsPerPersonAndNeverWithoutStaff) {
    QList<BusySale> sales = repeated(at(10, 9), 14);
    sales += repeated(at(10, 10), 139);
    sales += repeated(at(10, 11), 30);
    QList<BusyShift> shifts = {{at(10, 9), at(10, 10), "a"}};
    for (int i = 0; i < 10; ++i)
        shifts.append({at(10, 10), at(10, 11), QStringLiteral("p%1").arg(i)});
    const BusyHours b = BusyHours::build(m_now, sales, shifts);
    // 14 bills for one person is exactly the limit and counts as short; 139 bills for ten people
    // is 13.9 and does not. Hour 11 has 30 bills and nobody on shift, so it has no ratio and is
    // not flagged.
    EXPECT_EQ(b.cell(kTuesday, 0).billsPerStaff(), 14.0);
    EXPECT_EQ(b.cell(kTuesday, 1).billsPerStaff(), 13.9);
    EXPECT_EQ(b.cell(kTuesday, 2).billsPerStaff(), std::nullopt);
    EXPECT_EQ(b.shortStaffed(), (QList<std::pair<int, int>>{{kTuesday, 0}}));
    EXPECT_EQ(b.mostShortDay(), kTuesday);
}

TEST_F(BusyHoursTest, ATieForTheMostShortStaffedDayGoesToTheEarlierRow) {
    // The first sale is on 8 March, so Sunday and Tuesday each occur once and both reach 14 bills
    // for one person.
    QList<BusySale> sales = repeated(at(10, 9), 14);
    sales += repeated(at(8, 9), 14);  // Sunday
    const QList<BusyShift> shifts = {{at(8, 8), at(8, 18), "a"}, {at(10, 8), at(10, 18), "a"}};
    const BusyHours b = BusyHours::build(m_now, sales, shifts);
    EXPECT_EQ(b.shortStaffed(), (QList<std::pair<int, int>>{{1, 0}, {kTuesday, 0}}));
    EXPECT_EQ(b.mostShortDay(), 1);
}

TEST(BusyHoursLabels, DayRowsAndHourLabels) {
    // Weekdays are numbered from Monday as 1 to Sunday as 7, and the rows listed equal (weekday +
    // 1) % 7; Saturday gives 7 % 7 = 0.
    const std::pair<int, int> rows[] = {{6, 0}, {7, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}};
    for (const auto& [weekday, row] : rows)
        EXPECT_EQ(busyDayIndex(weekday), row) << weekday;
    // Midnight and noon are the edge cases of the 12-hour clock: both hour 0 and hour 12 show 12,
    // told apart by the suffix.
    const std::pair<int, const char*> labels[] = {{0, "12 ص"},  {1, "1 ص"},  {11, "11 ص"},
                                                  {12, "12 م"}, {13, "1 م"}, {23, "11 م"}};
    for (const auto& [hour, label] : labels)
        EXPECT_EQ(busyHourLabel(hour), QString::fromUtf8(label)) << hour;
}

}  // namespace
}  // namespace velora
