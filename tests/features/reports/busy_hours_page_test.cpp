// The busy hours page over three weeks of sales and shifts: its pictures at
// each width (the grid turned on a phone) and at 125 %, a tap on a filled
// cell, and the metric and the grid by keyboard alone.

#include "features/reports/presentation/busy_hours_page.h"
#include "features/reports/presentation/busy_heat_map.h"
#include "kit/page/page_empty.h"
#include "kit/page/page_tabs.h"
#include "kit/text/text_block.h"
#include "report_pages_fixture.h"

namespace velora {
namespace {

// The seeders are separate so that each test picks its own data, and they run before showPage so
// that the page's first read finds the rows.
class BusyHoursPageTest : public report_pages::ReportPagesFixture {
protected:
    // One person on shift from 08:00 to 16:00 on each of the last 20 days,
    // a second one on the days that end in 0.
    void seedShifts() {
        std::vector<std::string> rows;
        // Counting from 20 down to 0 takes in today as well and makes 21 days, so each weekday
        // occurs three times. Only today's shift is still open, and so has no closing time.
        for (int d = 20; d >= 0; --d) {
            const std::string date =
                QDate(2026, 3, 10).addDays(-d).toString(Qt::ISODate).toStdString();
            rows.push_back(testing::shift(
                {.id = "sh" + std::to_string(d),
                 .status = d == 0 ? "open" : "closed",
                 .opened_by = "u1",
                 .opened_at = date + "T08:00:00",
                 .business_date = date,
                 .closed_at =
                     d == 0 ? std::nullopt : std::optional<std::string>(date + "T16:00:00")}));
        }
        sql(rows);
    }
    // A rush on Thursday 2026-03-05 at 11: 45 bills with one person on
    // shift, 15 a Thursday over the three weeks counted.
    void seedRush() {
        std::vector<std::string> rows;
        // The index serves as the minute, padded to two digits, so the bills run from 11:00 to
        // 11:44 and all fall within the same hour.
        for (int i = 0; i < 45; ++i)
            rows.push_back(testing::insertRow("invoices",
                                              {{"doc_type", "sale"},
                                               {"status", "posted"},
                                               {"business_date", "2026-03-05"},
                                               {"occurred_at", QStringLiteral("2026-03-05T11:%1:00")
                                                                   .arg(i, 2, 10, QLatin1Char('0'))
                                                                   .toStdString()},
                                               {"total_iqd", "2000"}}));
        sql(rows);
    }
    QString figure(const char* label) {
        // The detail's values share one object name, so the label stored in the "figure" property
        // tells them apart. Hidden blocks are passed over, and a label without a visible block
        // gives an empty string, which fails the comparison in the test.
        for (auto* block : m_window->findChildren<TextBlock*>(QStringLiteral("busyDetailValue"))) {
            if (block->isVisible() &&
                block->property("figure").toString() == QString::fromUtf8(label))
                return block->text();
        }
        return {};
    }
};

TEST_F(BusyHoursPageTest, ThePageAtEveryWidthAndTheGridTurnedOnAPhone) {
    seedSales();
    seedShifts();
    seedRush();
    const struct {
        int width, height, percent;
        const char* tag;
    } sizes[] = {{1366, 768, 100, "1366"},
                 {1280, 1000, 100, "1280"},
                 {900, 1500, 100, "900"},
                 {1366, 768, 125, "1366-125"},
                 {1366, 1200, 100, "1366-whole"}};
    // The page is shown anew for each size. The tag goes into both the failure messages and the
    // picture's file name, so it has to be different for each entry.
    for (const auto& size : sizes) {
        auto* page = showPage<BusyHoursPage>(size.width, size.height, size.percent);
        // The figures are read asynchronously, so the grid can be examined only once the stage has
        // reached the map.
        settleUntil([&] { return page->holder().state().stage == BusyHoursView::Stage::map; });
        settle();
        // The grid turns at a width of 900 or less, which only one of these sizes meets. At 125 %
        // the 1366 window still keeps the wide layout.
        EXPECT_EQ(page->heatMap()->isPhone(), size.width <= 900) << size.tag;
        EXPECT_TRUE(page->heatMap()->isVisible());
        EXPECT_TRUE(find<QWidget>(QStringLiteral("busyHoursBanner"))) << size.tag;
        snapshot(QStringLiteral("busy-hours-%1.png").arg(QString::fromLatin1(size.tag)));
    }
}

TEST_F(BusyHoursPageTest, ATapOnAFilledCellMovesTheOutlineAndTheDetail) {
    seedSales();
    seedShifts();
    auto* page = showPage<BusyHoursPage>(1366, 1000);
    settleUntil([&] { return page->holder().state().stage == BusyHoursView::Stage::map; });
    const BusyHoursView& v = page->holder().state();
    // The page opens with the peak selected. The clicks below rely on this, since a selection that
    // moves has to leave the peak.
    ASSERT_EQ(v.shown, v.peak);
    // A filled cell other than the peak, and a hatched one.
    std::optional<BusySpot> filled;
    std::optional<BusySpot> hatched;
    // Takes the first cell of each kind in row order, a row being a day and h the position in its
    // hours. Searching avoids tying the test to fixed positions in the seeded data.
    for (int row = 0; row < 7; ++row) {
        for (int h = 0; h < v.cells[row].size(); ++h) {
            if (!v.cells[row][h].hatched && BusySpot{row, h} != v.peak && !filled)
                filled = BusySpot{row, h};
            if (v.cells[row][h].hatched && !hatched)
                hatched = BusySpot{row, h};
        }
    }
    // Both cells are dereferenced below, so the test has to stop here if the seed gave only one
    // kind.
    ASSERT_TRUE(filled && hatched);
    BusyHeatMap* map = page->heatMap();
    // The hatched cell is clicked first, while the peak is still shown, so an unchanged selection
    // proves that the click did nothing. The map's own rectangle gives the point, which keeps the
    // test independent of the layout.
    QTest::mouseClick(map, Qt::LeftButton, {}, map->cellRect(*hatched).center().toPoint());
    settle();
    EXPECT_EQ(page->holder().state().shown, v.peak);  // hatched cells do not react
    QTest::mouseClick(map, Qt::LeftButton, {}, map->cellRect(*filled).center().toPoint());
    settle();
    EXPECT_EQ(page->holder().state().shown, *filled);
    // The first half of a spot is its day, so the time in the detail has to begin with that day's
    // name.
    EXPECT_TRUE(figure("الوقت").startsWith(busy_hours_view::dayName(filled->first)));
    snapshot(QStringLiteral("busy-hours-selected.png"));

    // Revenue keeps the selection and writes the bars in thousands.
    page->holder().setMetric(BusyMetric::revenue);
    settle();
    EXPECT_EQ(page->holder().state().shown, *filled);
    EXPECT_TRUE(page->holder().state().dayBars[0].figure.endsWith(QLatin1Char('k')));
}

TEST_F(BusyHoursPageTest, TheMetricAndTheGridByKeyboardAlone) {
    seedSales();
    seedShifts();
    auto* page = showPage<BusyHoursPage>(1366, 1000);
    settleUntil([&] { return page->holder().state().stage == BusyHoursView::Stage::map; });
    auto* metric = find<PageTabs>(QStringLiteral("busyHoursMetric"));
    ASSERT_TRUE(metric);
    // Focus is placed by hand only on this first tab. From here on, everything is reached by Tab
    // and pressed keys. The metric's value doubles as the index of its tab.
    metric->tab(static_cast<int>(BusyMetric::bills))->setFocus(Qt::TabFocusReason);
    settle();
    ASSERT_TRUE(tabTo(metric->tab(static_cast<int>(BusyMetric::revenue))));
    pressKey(Qt::Key_Space);
    EXPECT_EQ(page->holder().state().metric, BusyMetric::revenue);

    BusyHeatMap* map = page->heatMap();
    ASSERT_TRUE(tabTo(map));
    // The cursor starts on the selected cell, which the check after the first move relies on.
    const BusySpot start = map->cursor();
    // Right to left: Left walks forwards in reading order, over hatched cells.
    pressKey(Qt::Key_Left);
    const BusySpot next = map->cursor();
    EXPECT_NE(next, start);
    EXPECT_FALSE(page->holder().state().cells[next.first][next.second].hatched);
    EXPECT_EQ(page->holder().state().shown, start);  // moving is not choosing
    // Return chooses the cell under the cursor, and Space does the same further down. Until then
    // the cursor and the selection may differ.
    pressKey(Qt::Key_Return);
    EXPECT_EQ(page->holder().state().shown, next);
    // Where these two moves end depends on which cells are filled, so the test asks only that the
    // cursor rests on a filled one.
    pressKey(Qt::Key_Down);
    pressKey(Qt::Key_Right);
    const BusySpot moved = map->cursor();
    EXPECT_FALSE(page->holder().state().cells[moved.first][moved.second].hatched);
    pressKey(Qt::Key_Space);
    EXPECT_EQ(page->holder().state().shown, moved);
}

TEST_F(BusyHoursPageTest, WithoutSalesOnlyTheEmptyCard) {
    // Shifts without any sales: staffing alone must not be enough to bring up the map.
    seedShifts();
    auto* page = showPage<BusyHoursPage>(1366, 768);
    settleUntil([&] { return page->holder().state().stage == BusyHoursView::Stage::empty; });
    settle();
    EXPECT_TRUE(find<QWidget>(QStringLiteral("busyHoursEmpty")));
    // The heat map still exists as an object on the page and is only hidden, so its visibility is
    // checked and not its presence.
    EXPECT_FALSE(page->heatMap()->isVisible());
    EXPECT_FALSE(find<QWidget>(QStringLiteral("busyHoursByDay")));
    snapshot(QStringLiteral("busy-hours-empty.png"));
}

}  // namespace
}  // namespace velora
