// The profits page over a till with three weeks of sales: its pictures at
// each width and at 125 %, the cards beside the trend on a desktop, and the
// days, search and both selects by keyboard alone, down to the export.

#include "features/reports/presentation/profits_page.h"
#include "kit/chart/pareto_chart.h"
#include "kit/chart/trend_chart.h"
#include "kit/controls/hover_button.h"
#include "kit/nav/page_search_field.h"
#include "kit/nav/page_select.h"
#include "kit/overlay/overlay_route.h"
#include "kit/page/page_button.h"
#include "kit/page/page_empty.h"
#include "kit/page/page_table.h"
#include "kit/page/page_tabs.h"
#include "report_pages_fixture.h"

#include <QLineEdit>

namespace velora {
namespace {

// Drives ProfitsPage in a real window over the shared report fixture. A test seeds its sales or
// leaves them out, shows the page, waits for the table or the empty state to exist, and only then
// looks widgets up by object name. The width test compares positions and takes pictures, while the
// keyboard tests press keys and read the outcome from the page's holder. pickByKeys belongs to
// those: a select must have been opened by a key before it is called.
class ProfitsPageTest : public report_pages::ReportPagesFixture {
protected:
    // With a select's menu open, Tab walks its entries; Enter picks entry
    // `index`.
    bool pickByKeys(int index) {
        // The entries are looked up under the window, not under the select, and waited for because
        // the key press that opens the menu need not have built them yet.
        settleUntil([this] {
            return !m_window->findChildren<HoverButton*>("pageSelectMenuEntry").isEmpty();
        });
        const auto entries = m_window->findChildren<HoverButton*>("pageSelectMenuEntry");
        if (index >= entries.size())
            return false;
        // Focus is tested before each Tab, so an entry that already has it is not passed over.
        // Twelve presses bound the walk: an entry that cannot be reached ends in false, not in an
        // endless loop.
        for (int i = 0; i < 12 && !entries[index]->hasFocus(); ++i)
            pressKey(Qt::Key_Tab);
        if (!entries[index]->hasFocus())
            return false;
        pressKey(Qt::Key_Return);
        return true;
    }
};

TEST_F(ProfitsPageTest, ThePageAtEveryWidth) {
    seedSales();
    const struct {
        int width, height, percent;
        const char* tag;
    } sizes[] = {{1366, 768, 100, "1366"},
                 {1280, 800, 100, "1280"},
                 {900, 3000, 100, "900"},
                 {1366, 768, 125, "1366-125"},
                 {1366, 2300, 100, "1366-whole"}};
    for (const auto& size : sizes) {
        showPage<ProfitsPage>(size.width, size.height, size.percent);
        settleUntil([&] { return find<PageTable>(QStringLiteral("profitsTable")) != nullptr; });
        auto* table = find<PageTable>(QStringLiteral("profitsTable"));
        ASSERT_TRUE(table) << size.tag;
        EXPECT_EQ(table->view()->model()->rowCount(), 6);
        EXPECT_EQ(table->isStacked(), size.width <= 900) << size.tag;
        auto* trend = find<QWidget>(QStringLiteral("profitsTrend"));
        auto* composition = find<QWidget>(QStringLiteral("profitsComposition"));
        ASSERT_TRUE(trend && composition);
        // Beside the trend only on a desktop (at 125 % 1366 is 1093 wide).
        const bool beside = size.width > 1180 && size.percent == 100;
        // The two cards may have different parents, so both tops are mapped to the window before
        // they are compared. Equal tops mean side by side; at 900, and at 1366 with 125 %, they
        // must differ.
        EXPECT_EQ(composition->mapTo(m_window.get(), QPoint()).y() ==
                      trend->mapTo(m_window.get(), QPoint()).y(),
                  beside)
            << size.tag;
        snapshot(QStringLiteral("profits-%1.png").arg(QString::fromLatin1(size.tag)));
    }
    // Read after the loop, so this checks the page shown last, the 1366 by 2300 one.
    EXPECT_FALSE(find<ParetoChart>(QStringLiteral("profitsPareto"))->data().items.isEmpty());
}

TEST_F(ProfitsPageTest, DaysSearchAndSelectsByKeyboardAlone) {
    seedSales();
    auto* page = showPage<ProfitsPage>(1366, 900);
    settleUntil([&] { return find<PageTable>(QStringLiteral("profitsTable")) != nullptr; });
    auto* exportButton = find<PageButton>(QStringLiteral("profitsExport"));
    ASSERT_TRUE(exportButton);
    // Gives the Tab walk a known starting point inside the page; the same button is reached again
    // by Tab at the end.
    exportButton->setFocus(Qt::TabFocusReason);
    settle();

    auto* days = find<PageTabs>(QStringLiteral("profitsDays"));
    ASSERT_TRUE(days);
    ASSERT_TRUE(tabTo(days->tab(60)));
    pressKey(Qt::Key_Return);
    // New days start a new load, so the state is read only once loading has ended.
    settleUntil([&] { return !page->holder().state().loading; });
    EXPECT_EQ(page->holder().state().days, 60);
    EXPECT_EQ(page->holder().state().caption, QStringLiteral("ربح آخر 60 يوم"));

    auto* search = find<PageSearchField>(QStringLiteral("profitsSearch"));
    ASSERT_TRUE(tabTo(search));
    // The text goes to whatever widget holds the focus after tabTo, which proves that the tab stop
    // itself accepts typing.
    testing::typeInto(QApplication::focusWidget(), QStringLiteral("BRU"));
    settle();
    EXPECT_EQ(page->holder().state().rows.size(), 1);
    pressKey(Qt::Key_Escape);  // empties the search
    EXPECT_EQ(page->holder().state().rows.size(), 6);

    // The sort: its menu opens on Space; Tab and Enter pick "الهامش".
    auto* sort = find<PageSelect>(QStringLiteral("profitsSort"));
    ASSERT_TRUE(tabTo(sort));
    pressKey(Qt::Key_Space);
    ASSERT_TRUE(pickByKeys(1));
    EXPECT_EQ(page->holder().state().sort, ProfitSort::margin);

    ASSERT_TRUE(tabTo(exportButton));
    pressKey(Qt::Key_Return);
    // Exactly one request: the earlier Return and Space presses on the tabs and the sort must not
    // have asked for an export.
    ASSERT_EQ(m_asked.size(), 1u);
    EXPECT_EQ(m_asked[0].kind, ReportKind::profits);
    EXPECT_EQ(m_asked[0].title, QStringLiteral("تصدير تقرير الأرباح"));
}

TEST_F(ProfitsPageTest, TheTierFilterByKeyboardAlone) {
    seedSales();
    auto* page = showPage<ProfitsPage>(1366, 900);
    settleUntil([&] { return find<PageTable>(QStringLiteral("profitsTable")) != nullptr; });
    auto* search = find<PageSearchField>(QStringLiteral("profitsSearch"));
    ASSERT_TRUE(search);
    search->edit()->setFocus(Qt::TabFocusReason);
    settle();
    auto* tier = find<PageSelect>(QStringLiteral("profitsTier"));
    ASSERT_TRUE(tabTo(tier));
    pressKey(Qt::Key_Return);
    ASSERT_TRUE(pickByKeys(1));
    EXPECT_EQ(page->holder().state().tier, MarginTier::high);
    // Without this check an empty table would let the loop below pass without testing a single
    // row.
    EXPECT_FALSE(page->holder().state().rows.isEmpty());
    for (const ProfitRow& row : page->holder().state().rows)
        EXPECT_EQ(row.tier, MarginTier::high);
}

TEST_F(ProfitsPageTest, WithoutSalesTheTableSaysSoWithTheDays) {
    showPage<ProfitsPage>(1366, 1400);
    settleUntil([&] { return find<PageEmpty>(QStringLiteral("profitsEmpty")); });
    EXPECT_FALSE(find<PageTable>(QStringLiteral("profitsTable")));
    EXPECT_FALSE(find<QWidget>(QStringLiteral("profitsDelta")));
    // The chart stays on the page without sales, only with no points; the table and the change
    // figure are left out altogether.
    EXPECT_TRUE(find<TrendChart>(QStringLiteral("profitsTrendChart"))->data().points.isEmpty());
    snapshot(QStringLiteral("profits-empty.png"));
}

}  // namespace
}  // namespace velora
