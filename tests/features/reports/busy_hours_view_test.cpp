// The busy hours view from the model: the empty and loading stages, the
// peak and the shading by metric, the detail figures, the short-staffed
// banner, the two bar lists, the hatched cells and the arrows over the grid,
// and the selection falling back to the peak when the hours narrow.

#include "features/reports/application/busy_hours_view.h"

#include "support/print_to.h"

#include <gtest/gtest.h>

namespace velora {
namespace {

// 2026-03-10 is a Tuesday; the window's earliest sale fixes the first day.
const QDateTime kBusyNow(QDate(2026, 3, 10), QTime(23, 0));

BusySale busySale(int daysBack, int hour, std::int64_t total, int minute = 10) {
    return {QDateTime(kBusyNow.date().addDays(-daysBack), QTime(hour, minute)), total};
}

BusyShift busyShift(int daysBack, int from, int to, const char* who) {
    const QDate day = kBusyNow.date().addDays(-daysBack);
    return {QDateTime(day, QTime(from, 0)), QDateTime(day, QTime(to, 0)), QString::fromLatin1(who)};
}

BusyHoursView busyOf(const QList<BusySale>& sales, const QList<BusyShift>& shifts = {},
                     BusyHoursInput input = {}) {
    return busy_hours_view::of(BusyHours::build(kBusyNow, sales, shifts), false, input);
}

QString busyFigure(const BusyHoursView& v, const QString& label) {
    for (const BusyFigure& f : v.detail) {
        if (f.label == label)
            return f.unit.isEmpty() ? f.value : f.value + QLatin1Char(' ') + f.unit;
    }
    return QStringLiteral("<none>");
}

TEST(BusyHoursViewTest, StagesBeforeAPicture) {
    EXPECT_EQ(busy_hours_view::of(std::nullopt, false, {}).stage, BusyHoursView::Stage::loading);
    EXPECT_EQ(busy_hours_view::of(std::nullopt, true, {}).stage, BusyHoursView::Stage::failed);
    const BusyHoursView none = busyOf({}, {busyShift(1, 8, 16, "u1")});
    EXPECT_EQ(none.stage, BusyHoursView::Stage::empty);
    EXPECT_TRUE(none.cells.isEmpty());
    EXPECT_FALSE(none.banner);
}

TEST(BusyHoursViewTest, TheMetricReshadesMovesThePeakAndKeepsTheSelection) {
    // Today (Tuesday, row 3): many small bills at 9; one large bill at 10.
    QList<BusySale> sales;
    for (int i = 0; i < 4; ++i)
        sales.append(busySale(0, 9, 1000, i));
    sales.append(busySale(0, 10, 50000));
    sales.append(busySale(0, 12, 1500));
    BusyHoursInput input;
    const BusyHoursView bills = busyOf(sales, {}, input);
    ASSERT_EQ(bills.stage, BusyHoursView::Stage::map);
    EXPECT_EQ(bills.title, QStringLiteral("متوسط آخر 1 أسابيع"));
    EXPECT_EQ(bills.hourLabels, (QStringList{"9 ص", "10 ص", "11 ص", "12 م"}));
    EXPECT_EQ(bills.peak, (BusySpot{3, 0}));
    EXPECT_EQ(bills.shown, bills.peak);
    EXPECT_DOUBLE_EQ(bills.cells[3][1].shade, 0.25);
    EXPECT_TRUE(bills.cells[3][2].hatched);                    // no bill at 11
    EXPECT_TRUE(bills.cells[0][0].hatched);                    // another weekday
    EXPECT_EQ(bills.hourBars[0].figure, QStringLiteral("1"));  // 4 / 7 rounded
    EXPECT_TRUE(bills.hourBars[0].largest);
    EXPECT_FALSE(bills.hourBars[1].largest);

    input.selected = BusySpot{3, 3};
    input.metric = BusyMetric::revenue;
    const BusyHoursView revenue = busyOf(sales, {}, input);
    EXPECT_EQ(revenue.peak, (BusySpot{3, 1}));
    EXPECT_EQ(revenue.shown, (BusySpot{3, 3}));  // the selection stays
    EXPECT_DOUBLE_EQ(revenue.cells[3][1].shade, 1.0);
    EXPECT_DOUBLE_EQ(revenue.cells[3][0].shade, 4000.0 / 50000.0);
    EXPECT_EQ(revenue.dayBars[3].figure, QStringLiteral("56k"));  // 55,500 in thousands
    EXPECT_TRUE(revenue.dayBars[3].largest);
    EXPECT_EQ(revenue.hourBars[1].figure, QStringLiteral("7k"));  // 50,000 / 7
    EXPECT_EQ(busyFigure(revenue, QStringLiteral("الوقت")), QStringLiteral("الثلاثاء · 12 م"));
    EXPECT_EQ(busyFigure(revenue, QStringLiteral("الإيراد بالساعة")), QStringLiteral("1,500 د.ع"));
}

TEST(BusyHoursViewTest, StaffBillsPerStaffAndTheBanner) {
    struct Case {
        const char* what;
        QList<BusySale> sales;
        QList<BusyShift> shifts;
        QString staff;
        bool dot;
        std::optional<QString> banner;
    };
    QList<BusySale> fourteen;
    for (int i = 0; i < 14; ++i)
        fourteen.append(busySale(0, 9, 100, i));
    QList<BusySale> thirteen = fourteen.mid(0, 13);
    // Two short hours on Saturday (3 days back) and one on Tuesday: Saturday
    // has the most.
    QList<BusySale> three;
    for (const auto& [back, hour] : QList<std::pair<int, int>>{{3, 9}, {3, 11}, {0, 9}}) {
        for (int i = 0; i < 14; ++i)
            three.append(busySale(back, hour, 100, i));
    }
    // One short hour each on Saturday and Tuesday: a tie goes to Saturday.
    QList<BusySale> tie;
    for (const int back : {0, 3}) {
        for (int i = 0; i < 14; ++i)
            tie.append(busySale(back, 9, 100, i));
    }
    const Case cases[] = {
        {"bills without staff", fourteen, {}, "—", false, std::nullopt},
        {"exactly 14 per staff",
         fourteen,
         {busyShift(0, 8, 12, "u1")},
         "1 · 14 فاتورة لكل موظف",
         true,
         QStringLiteral("1 ساعة أسبوعياً تحتاج موظفاً إضافياً، أغلبها الثلاثاء")},
        {"13 per staff",
         thirteen,
         {busyShift(0, 8, 12, "u1")},
         "1 · 13 فاتورة لكل موظف",
         false,
         std::nullopt},
        {"two people",
         fourteen,
         {busyShift(0, 8, 12, "u1"), busyShift(0, 9, 10, "u2")},
         "2 · 7 فاتورة لكل موظف",
         false,
         std::nullopt},
        {"three hours, most on Saturday",
         three,
         {busyShift(3, 8, 12, "u1"), busyShift(0, 8, 12, "u1")},
         "1 · 14 فاتورة لكل موظف",
         true,
         QStringLiteral("3 ساعات أسبوعياً تحتاج موظفاً إضافياً، أغلبها السبت")},
        {"a tie goes to the earlier weekday",
         tie,
         {busyShift(3, 8, 12, "u1"), busyShift(0, 8, 12, "u1")},
         "1 · 14 فاتورة لكل موظف",
         true,
         QStringLiteral("2 ساعات أسبوعياً تحتاج موظفاً إضافياً، أغلبها السبت")},
    };
    for (const Case& c : cases) {
        const BusyHoursView v = busyOf(c.sales, c.shifts);
        EXPECT_EQ(busyFigure(v, QStringLiteral("الموظفون في الجلسة")), c.staff) << c.what;
        EXPECT_EQ(v.cells[v.peak.first][v.peak.second].dot, c.dot) << c.what;
        EXPECT_EQ(v.banner, c.banner) << c.what;
    }
    EXPECT_EQ(busy_hours_view::oneDecimal(2.54), QStringLiteral("2.5"));
    EXPECT_EQ(busy_hours_view::oneDecimal(1999.96), QStringLiteral("2,000"));
    EXPECT_EQ(busy_hours_view::oneDecimal(0.25), QStringLiteral("0.3"));
}

TEST(BusyHoursViewTest, ArrowsSkipHatchedCellsInTheGridsReadingOrder) {
    // Tuesday (row 3) at 9 and 12, Saturday (row 0) at 10.
    const BusyHoursView v =
        busyOf({busySale(0, 9, 100), busySale(0, 12, 100), busySale(3, 10, 100)});
    using busy_hours_view::step;
    // Wide: hours across, weekdays down.
    EXPECT_EQ(step(v, {3, 0}, 1, 0, false), (BusySpot{3, 3}));   // over 10 and 11
    EXPECT_EQ(step(v, {3, 3}, 1, 0, false), std::nullopt);       // the last filled cell
    EXPECT_EQ(step(v, {3, 0}, -1, 0, false), (BusySpot{0, 1}));  // back to Saturday's row
    EXPECT_EQ(step(v, {3, 0}, 0, -1, false), std::nullopt);      // nothing at 9 above Tuesday
    EXPECT_EQ(step(v, {0, 1}, 0, 1, false), std::nullopt);
    // Phone: weekdays across, hours down.
    EXPECT_EQ(step(v, {3, 0}, 0, 1, true), (BusySpot{3, 3}));
    EXPECT_EQ(step(v, {3, 0}, 1, 0, true), (BusySpot{0, 1}));  // the next hour's row
    EXPECT_EQ(busy_hours_view::shortDayName(0), QStringLiteral("سبت"));
    QStringList shortNames;
    for (int row = 0; row < 7; ++row)
        shortNames << busy_hours_view::shortDayName(row);
    EXPECT_EQ(shortNames, (QStringList{"سبت", "أحد", "اثن", "ثلا", "أرب", "خمي", "جمع"}));
}

TEST(BusyHoursViewTest, ASelectionOutsideNarrowedHoursFallsBackToThePeak) {
    BusyHoursInput input;
    input.selected = BusySpot{3, 5};  // 14:00 of the wider picture
    const BusyHoursView narrowed = busyOf({busySale(0, 9, 100), busySale(0, 10, 100)}, {}, input);
    EXPECT_EQ(narrowed.shown, narrowed.peak);
    input.selected = BusySpot{3, 1};  // still there
    EXPECT_EQ(busyOf({busySale(0, 9, 100), busySale(0, 10, 100)}, {}, input).shown,
              (BusySpot{3, 1}));
    input.selected = BusySpot{0, 0};  // a hatched cell
    EXPECT_EQ(busyOf({busySale(0, 9, 100)}, {}, input).shown, (BusySpot{3, 0}));
}

}  // namespace
}  // namespace velora
