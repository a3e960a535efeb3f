// The sales report and best sellers pages over a till with three weeks of
// sales: their pictures at each width and at 125 %, the phone form of the
// table, and every control by keyboard alone, down to the export.

#include "features/reports/presentation/best_sellers_page.h"
#include "features/reports/presentation/sales_report_page.h"
#include "kit/chart/grouped_bar_chart.h"
#include "kit/nav/page_search_field.h"
#include "kit/page/page_button.h"
#include "kit/page/page_empty.h"
#include "kit/page/page_table.h"
#include "kit/page/page_tabs.h"
#include "kit/page/stat_card.h"
#include "kit/text/text_block.h"
#include "report_pages_fixture.h"

#include <QApplication>
#include <QDate>
#include <QLineEdit>

namespace velora {
namespace {

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class SalesPagesTest : public report_pages::ReportPagesFixture {};

TEST_F(SalesPagesTest, TheSalesReportAtEveryWidth) {
    seedSales();
    // The tag names the picture and the failing case; three entries share the width 1366, so the
    // width alone would overwrite pictures.
    const struct {
        int width, height, percent;
        const char* tag;
    } sizes[] = {{1366, 768, 100, "1366"},
                 {1280, 800, 100, "1280"},
                 {900, 1700, 100, "900"},
                 {1366, 768, 125, "1366-125"},
                 {1366, 1500, 100, "1366-whole"}};
    for (const auto& size : sizes) {
        showPage<SalesReportPage>(size.width, size.height, size.percent);
        // The change appears only with an earlier period to compare with: 20 seeded days less the
        // 14-day window leave 6. Its presence therefore also shows that the sales have been
        // loaded.
        settleUntil([&] { return find<QWidget>(QStringLiteral("salesReportDelta")) != nullptr; });
        ASSERT_TRUE(find<QWidget>(QStringLiteral("salesReportDelta"))) << size.tag;
        auto* bars = find<GroupedBarChart>(QStringLiteral("salesReportBars"));
        ASSERT_TRUE(bars);
        // One bar per day of the 14-day window that the page opens with.
        EXPECT_EQ(bars->data().buckets.size(), 14) << size.tag;
        snapshot(QStringLiteral("sales-report-%1.png").arg(QString::fromLatin1(size.tag)));
    }
    // Read from the page that the last size left open: 2 days of 2 sales, then 4 days each of 3, 4
    // and 5, make 4 + 12 + 16 + 20 = 52.
    EXPECT_EQ(stat(QStringLiteral("salesReportStat2")), QStringLiteral("52"));  // the last 14 days
}

TEST_F(SalesPagesTest, TheSalesReportByKeyboardAlone) {
    seedSales();
    auto* page = showPage<SalesReportPage>(1366, 900);
    settleUntil([&] { return find<QWidget>(QStringLiteral("salesReportDelta")) != nullptr; });
    auto* exportButton = find<PageButton>(QStringLiteral("salesReportExport"));
    ASSERT_TRUE(exportButton);
    // Gives the Tab walk a known start. tabTo only moves forward, so the last step, back to this
    // button, also proves that the tab order comes round in a ring.
    exportButton->setFocus(Qt::TabFocusReason);
    settle();

    auto* window = find<PageTabs>(QStringLiteral("salesReportWindow"));
    auto* metric = find<PageTabs>(QStringLiteral("salesReportMetric"));
    auto* grain = find<PageTabs>(QStringLiteral("salesReportGrain"));
    ASSERT_TRUE(window && metric && grain);
    // tab() is asked for by the option's value, here 7 days, and not by position; the metric and
    // grain tabs take their enum value in the same way.
    ASSERT_TRUE(tabTo(window->tab(7)));
    // Space here and Return below, so both keys are shown to choose a tab.
    pressKey(Qt::Key_Space);
    EXPECT_EQ(page->holder().state().window, 7);
    ASSERT_TRUE(tabTo(metric->tab(static_cast<int>(SalesMetric::units))));
    pressKey(Qt::Key_Return);
    EXPECT_EQ(page->holder().state().metric, SalesMetric::units);
    // The chart is looked up again after each change instead of being kept in a pointer, so the
    // check holds even if the page rebuilds it.
    EXPECT_EQ(find<GroupedBarChart>(QStringLiteral("salesReportBars"))->data().series[0].label,
              QStringLiteral("الوحدات"));
    ASSERT_TRUE(tabTo(grain->tab(static_cast<int>(SalesGrain::week))));
    pressKey(Qt::Key_Return);
    EXPECT_EQ(page->holder().state().grain, SalesGrain::week);
    // Seven days in a row touch at most two weeks: 3 to 9 March fall in the weeks that start on 28
    // February and 7 March.
    EXPECT_LE(find<GroupedBarChart>(QStringLiteral("salesReportBars"))->data().buckets.size(), 2);

    ASSERT_TRUE(tabTo(exportButton));
    pressKey(Qt::Key_Return);
    // Exactly one request also shows that none of the earlier keys set off an export.
    ASSERT_EQ(m_asked.size(), 1u);
    EXPECT_EQ(m_asked[0].kind, ReportKind::sales);
    EXPECT_EQ(m_asked[0].title, QStringLiteral("تصدير تقرير المبيعات"));
}

TEST_F(SalesPagesTest, WithoutSalesTheSalesReportSaysSo) {
    // No seedSales call: the page meets a till without invoices.
    showPage<SalesReportPage>(1366, 900);
    settleUntil([&] { return find<PageEmpty>(QStringLiteral("salesReportRecentEmpty")); });
    // Without sales neither the change nor its comparison line is on display, while the first card
    // still has to read 0.
    EXPECT_FALSE(find<QWidget>(QStringLiteral("salesReportDelta")));
    EXPECT_FALSE(find<QWidget>(QStringLiteral("salesReportComparison")));
    EXPECT_EQ(stat(QStringLiteral("salesReportStat0")), QStringLiteral("0"));
    snapshot(QStringLiteral("sales-report-empty.png"));
}

TEST_F(SalesPagesTest, BestSellersAtEveryWidthStackRowsOnAPhone) {
    seedSales();
    const struct {
        int width, height, percent;
        const char* tag;
    } sizes[] = {{1366, 768, 100, "1366"},
                 {1280, 800, 100, "1280"},
                 {900, 1600, 100, "900"},
                 {1366, 768, 125, "1366-125"},
                 {1366, 1100, 100, "1366-whole"}};
    for (const auto& size : sizes) {
        showPage<BestSellersPage>(size.width, size.height, size.percent);
        settleUntil([&] { return find<PageTable>(QStringLiteral("bestSellersTable")) != nullptr; });
        auto* table = find<PageTable>(QStringLiteral("bestSellersTable"));
        ASSERT_TRUE(table) << size.tag;
        // Products are dealt out in turn, so any six sales in a row cover all six, and each
        // product gets one row.
        EXPECT_EQ(table->view()->model()->rowCount(), 6);
        // Only the 900 wide case is stacked; 1366 at 125 % must keep the table form.
        EXPECT_EQ(table->isStacked(), size.width <= 900) << size.tag;
        snapshot(QStringLiteral("best-sellers-%1.png").arg(QString::fromLatin1(size.tag)));
    }
}

TEST_F(SalesPagesTest, BestSellersByKeyboardAlone) {
    // Seeds before the page is shown, so the table has rows to search.
    seedSales();
    auto* page = showPage<BestSellersPage>(1366, 900);
    settleUntil([&] { return find<PageTable>(QStringLiteral("bestSellersTable")) != nullptr; });
    auto* exportButton = find<PageButton>(QStringLiteral("bestSellersExport"));
    ASSERT_TRUE(exportButton);
    exportButton->setFocus(Qt::TabFocusReason);
    settle();

    auto* search = find<PageSearchField>(QStringLiteral("bestSellersSearch"));
    auto* days = find<PageTabs>(QStringLiteral("bestSellersDays"));
    auto* metric = find<PageTabs>(QStringLiteral("bestSellersMetric"));
    ASSERT_TRUE(search && days && metric);
    ASSERT_TRUE(tabTo(search));
    // The field passes its focus to a part inside it, which tabTo accepts, so the text goes to
    // whichever widget holds the focus. Capitals must still find "Augmentin 1g".
    testing::typeInto(QApplication::focusWidget(), QStringLiteral("AUG"));
    settle();
    // Of the six names only one contains these letters.
    EXPECT_EQ(page->holder().state().rows.size(), 1);
    ASSERT_TRUE(tabTo(days->tab(7)));
    pressKey(Qt::Key_Return);
    EXPECT_EQ(page->holder().state().days, 7);
    ASSERT_TRUE(tabTo(metric->tab(static_cast<int>(BestsellerMetric::profit))));
    pressKey(Qt::Key_Space);
    // Choosing a metric may start a new read, so the state is checked once loading is over.
    settleUntil([&] { return !page->holder().state().loading; });
    EXPECT_EQ(page->holder().state().metric, BestsellerMetric::profit);
    // The search text has to survive both the change of days and the change of metric.
    EXPECT_EQ(page->holder().state().search, QStringLiteral("AUG"));

    ASSERT_TRUE(tabTo(exportButton));
    pressKey(Qt::Key_Return);
    ASSERT_EQ(m_asked.size(), 1u);
    EXPECT_EQ(m_asked[0].kind, ReportKind::bestsellers);
    EXPECT_EQ(m_asked[0].title, QStringLiteral("تصدير الأكثر مبيعاً"));
    // The request carries the metric chosen on the page, so the export can rank as the screen
    // does.
    EXPECT_EQ(m_asked[0].metric, BestsellerMetric::profit);
}

TEST_F(SalesPagesTest, BestSellersWithoutSalesShowTheStarBlock) {
    auto* page = showPage<BestSellersPage>(1366, 900);
    settleUntil([&] { return find<PageEmpty>(QStringLiteral("bestSellersEmpty")); });
    EXPECT_FALSE(find<PageTable>(QStringLiteral("bestSellersTable")));
    // With no product to name, this card shows a dash and not a 0.
    EXPECT_EQ(stat(QStringLiteral("bestSellersStat3")), QStringLiteral("—"));
    // The empty block must be the final answer and not a stage shown while the read is still
    // running.
    EXPECT_FALSE(page->holder().state().loading);
    snapshot(QStringLiteral("best-sellers-empty.png"));
}

}  // namespace
}  // namespace velora
