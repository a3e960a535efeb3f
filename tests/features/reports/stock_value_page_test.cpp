// The stock value page on screen: its cards at every width, the health card
// in both forms, the sheet opened once from the launcher's card (also before
// the page is built), a fix button landing on its destination, and the
// keyboard paths over the card, the sheet, the tabs, the search and the sort.

#include "features/reports/presentation/stock_value_page.h"
#include "features/navigation/application/navigation_providers.h"
#include "features/reports/application/stock_health.h"
#include "features/reports/application/stock_health_view.h"
#include "features/reports/presentation/stock_health_card.h"
#include "kit/controls/hover_button.h"
#include "kit/modal/pos_modal.h"
#include "kit/modal/pos_modal_button.h"
#include "kit/nav/page_search_field.h"
#include "kit/nav/page_select.h"
#include "kit/overlay/overlay_route.h"
#include "kit/page/page_empty.h"
#include "kit/page/page_tabs.h"
#include "report_pages_fixture.h"

#include <QLineEdit>
#include <QVBoxLayout>

namespace velora {
namespace {

// Every test seeds the stock first and then waits with settleUntil for the score or the idle table
// before reading results. Widgets are looked up by object name, so renaming one in the page breaks
// these lookups.
class StockValuePageTest : public report_pages::ReportPagesFixture {
protected:
    // One warehouse with four products: one sold lately, one last sold 45
    // days back, one never sold, one expired; nothing counted yet.
    void seedStock() {
        // The rows run in the order they are added: the warehouse first, then for each product its
        // batch and its movement, and the invoices last. Each reference thus points at a row that
        // is already there.
        std::vector<std::string> rows{
            testing::insertRow("pharmacies", {{"id", "ph"}}),
            testing::insertRow(
                "warehouses",
                {{"id", "w1"}, {"kind", "main"}, {"created_at", "2026-01-01T00:00:00.000Z"}})};
        // At cost the four come to 60,000, 54,000, 48,000 and 20,000, together the 182,000 the
        // width test expects. Changing a cost or a quantity changes that sum.
        const struct {
            const char* id;
            const char* name;
            const char* cost;
            const char* expiry;
            int pieces;
        } products[] = {{"p1", "Panadol Extra", "150", "2027-06-01", 400},
                        {"p2", "Brufen 400", "900", "2027-01-01", 60},
                        {"p3", "Voltaren Gel", "4000", "2026-09-01", 12},
                        {"p4", "Augmentin 1g", "2500", "2026-02-01", 8}};
        for (const auto& p : products) {
            rows.push_back(testing::insertRow("products", {{"id", p.id},
                                                           {"name", p.name},
                                                           {"units_per_pack", "20"},
                                                           {"units_per_strip", "10"},
                                                           {"default_price_iqd", "3000"}}));
            // The batch id is the product id behind "b-". The movement below builds the same id
            // again, so the two must change together.
            rows.push_back(testing::insertRow("batches", {{"id", std::string("b-") + p.id},
                                                          {"product_id", p.id},
                                                          {"unit_cost_iqd", p.cost},
                                                          {"expiry_date", p.expiry}}));
            // One purchase per product gives the whole stock, 99 days before 2026-03-10, the day
            // the sales below are counted back from.
            rows.push_back(testing::insertRow("stock_movements",
                                              {{"warehouse_id", "w1"},
                                               {"batch_id", std::string("b-") + p.id},
                                               {"product_id", p.id},
                                               {"movement_type", "purchase_in"},
                                               {"qty_delta", std::to_string(p.pieces)},
                                               {"occurred_at", "2025-12-01T08:00:00.000Z"}}));
        }
        // Sales: Panadol yesterday, Brufen 45 days back.
        for (const auto& [id, product, date] :
             {std::tuple{"s1", "p1", "2026-03-09"}, std::tuple{"s2", "p2", "2026-01-24"}}) {
            // The dates count back from 2026-03-10: 2026-03-09 is one day, and 2026-01-24 is 7 +
            // 28 + 10 = 45 days. That puts Brufen between the thresholds of 30 and 60, which the
            // tab test relies on.
            rows.push_back(testing::insertRow(
                "invoices", {{"id", id},
                             {"doc_type", "sale"},
                             {"status", "posted"},
                             {"business_date", date},
                             {"occurred_at", std::string(date) + "T10:00:00.000Z"},
                             {"total_iqd", "6000"}}));
            // The sale adds no stock movement, so Panadol stays at 400 pieces and Brufen at 60,
            // the quantities used in the expected cost.
            rows.push_back(testing::insertRow("invoice_items", {{"invoice_id", id},
                                                                {"product_id", product},
                                                                {"qty_base_units", "2"},
                                                                {"line_total_iqd", "6000"}}));
        }
        sql(rows);
    }

    bool hasScore() { return m_container->read(stockHealthProvider).state().has_value(); }
    PosModal* sheet() const {
        // Only a visible modal counts, since a closed one may stay among the window's children for
        // a while. Null means that no sheet is showing, and the tests wait for it after closing
        // one.
        for (auto* m : m_window->findChildren<PosModal*>(QStringLiteral("stockHealthModal"))) {
            if (m->isVisible())
                return m;
        }
        return nullptr;
    }
    int sheetsOpen() const {
        // Counts every visible sheet, so that one opened twice shows as 2; sheet() stops at the
        // first and could not tell.
        int n = 0;
        for (auto* m : m_window->findChildren<PosModal*>(QStringLiteral("stockHealthModal")))
            n += m->isVisible() ? 1 : 0;
        return n;
    }
    Destination destination() { return m_container->read(activeDestinationProvider).state(); }
    // With a select's menu open: Tab to its entry `index`, then Enter.
    bool pickByKeys(int index) {
        // The menu's entries may appear only after events have run, so wait until at least one
        // exists before taking the list.
        settleUntil([this] {
            return !m_window->findChildren<HoverButton*>("pageSelectMenuEntry").isEmpty();
        });
        const auto entries = m_window->findChildren<HoverButton*>("pageSelectMenuEntry");
        // index is a place in the order findChildren returns. One past the end gives false, so the
        // caller's assertion fails instead of the list being read out of range.
        if (index >= entries.size())
            return false;
        // At most 12 Tabs, and none if the entry already has the focus. The limit keeps an entry
        // that cannot be reached from looping forever.
        for (int i = 0; i < 12 && !entries[index]->hasFocus(); ++i)
            pressKey(Qt::Key_Tab);
        // Without this check Enter would go to whatever widget has the focus and could trigger
        // something else.
        if (!entries[index]->hasFocus())
            return false;
        pressKey(Qt::Key_Return);
        return true;
    }
};

TEST_F(StockValuePageTest, ThePageAtEveryWidth) {
    seedStock();
    const struct {
        int width;
        int height;
        int percent;
        const char* file;
    } sizes[] = {{1366, 1500, 100, "stock-value-1366.png"},
                 {1280, 1600, 100, "stock-value-1280.png"},
                 {900, 2000, 100, "stock-value-900.png"},
                 {1366, 1700, 125, "stock-value-1366-125.png"}};
    for (const auto& s : sizes) {
        auto* page = showPage<StockValuePage>(s.width, s.height, s.percent);
        // The page's own view and the health score become ready separately, so the wait asks for
        // both, and for the ring widget that the checks below read.
        settleUntil([&] {
            return page->holder().state().idleStage == StockValueView::IdleStage::table &&
                   hasScore() && find(QStringLiteral("stockHealthRing"));
        });
        settle();
        const StockValueView& v = page->holder().state();
        // 400 × 150 + 60 × 900 + 12 × 4000 + 8 × 2500 at cost.
        EXPECT_EQ(v.costText, QStringLiteral("182,000"));
        // Brufen (45 days) is idle only from 30 days; Voltaren never sold,
        // Augmentin expired and never sold.
        ASSERT_EQ(v.idle.size(), 2) << s.file;
        EXPECT_TRUE(find(QStringLiteral("stockValueCapital")));
        EXPECT_TRUE(find(QStringLiteral("stockValueSummary")));
        EXPECT_TRUE(find(QStringLiteral("stockValueFlow")));
        EXPECT_TRUE(find(QStringLiteral("stockValueTable")));
        auto* card = find<StockHealthCard>(QStringLiteral("stockHealthCard"));
        ASSERT_TRUE(card);
        EXPECT_FALSE(card->isCompact());
        // The score itself is not pinned here, only its relation to the ring: a score of 58 would
        // have to fill 0.58 of it.
        EXPECT_DOUBLE_EQ(card->ring()->fraction(), card->ring()->score() / 100.0);
        EXPECT_TRUE(find(QStringLiteral("stockHealthBars")));
        snapshot(s.file);
    }
}

TEST_F(StockValuePageTest, TheCardInBothFormsAndTheDetailsOnlyAbove640) {
    seedStock();
    // No card or page uses the score yet, so the test keeps the provider itself while the inputs
    // load.
    keep(stockHealthProvider);
    settleUntil([&] { return hasScore(); });
    for (const auto& [width, compact, file] :
         {std::tuple{1366, true, "health-card-compact-1366.png"},
          std::tuple{1366, false, "health-card-full-1366.png"},
          std::tuple{640, true, "health-card-compact-640.png"},
          std::tuple{640, false, "health-card-full-640.png"}}) {
        auto* w = window(width, 300);
        auto* scope = new PosLayoutScope;
        auto* holder = new QWidget;
        auto* column = new QVBoxLayout(holder);
        column->addWidget(new StockHealthCard(*m_container, compact));
        // The stretch takes up the spare height of the 300 pixel window, so the card stays at the
        // top at its own height.
        column->addStretch(1);
        scope->setChild(holder);
        // The window takes over the scope, and with it the holder and the card, so nothing is
        // deleted by hand here.
        w->setCentralWidget(scope);
        settle();
        // The bars depend on the form alone and the details on the width alone. The four cases
        // cross both forms with both widths, and 640 itself still counts as too narrow for the
        // details.
        EXPECT_EQ(find(QStringLiteral("stockHealthBars")) != nullptr, !compact) << file;
        EXPECT_EQ(find(QStringLiteral("stockHealthDetails")) != nullptr, width > 640) << file;
        snapshot(file);
    }
}

TEST_F(StockValuePageTest, TheLaunchersCardOpensTheSheetOnceOverThePage) {
    seedStock();
    keep(stockHealthProvider);
    settleUntil([&] { return hasScore(); });
    // The launcher: its compact card, with no stock value page built yet.
    auto* w = window(1366, 900);
    auto* launcher = new StockHealthCard(*m_container, true);
    w->setCentralWidget(launcher);
    settle();
    // Activating the card changes the destination and leaves a request in openStockHealthProvider.
    // No page exists to answer it, so no sheet opens yet.
    launcher->activate();
    settle();
    EXPECT_EQ(destination(), Destination::stockValue);
    EXPECT_EQ(sheetsOpen(), 0);

    // The shell builds the page for the destination: the sheet opens over it.
    auto* page = new StockValuePage(*m_container);
    // The flag was raised before this page existed, so the page has to act on the value it finds
    // and not only on a change. launcher must not be used from here on: QMainWindow deletes the
    // central widget it replaces.
    w->setCentralWidget(page);
    settleUntil([&] { return sheet() != nullptr; });
    EXPECT_EQ(sheetsOpen(), 1);
    // Opening the sheet lowers the flag. That is what keeps the sheet closed when the page is
    // hidden and shown again below.
    EXPECT_FALSE(m_container->read(openStockHealthProvider).state());
    snapshot("health-sheet-1366.png");
    pressKey(Qt::Key_Escape);
    settleUntil([&] { return sheet() == nullptr; });

    // A later visit does not open it again.
    page->hide();
    settle();
    page->show();
    settle();
    EXPECT_EQ(sheetsOpen(), 0);

    // Asked again while the page stands: once more.
    m_container->read(openStockHealthProvider).request();
    settleUntil([&] { return sheet() != nullptr; });
    EXPECT_EQ(sheetsOpen(), 1);
}

TEST_F(StockValuePageTest, KeysAloneOverTheCardTheSheetAndAFix) {
    seedStock();
    auto* page = showPage<StockValuePage>(1280, 1400);
    settleUntil([&] { return hasScore() && find(QStringLiteral("stockHealthRing")); });
    auto* card = find<StockHealthCard>(QStringLiteral("stockHealthCard"));
    ASSERT_TRUE(card);
    // Gives the Tab walk a known starting point inside the page, so that tabTo does not depend on
    // where the focus was.
    page->setFocus();
    ASSERT_TRUE(tabTo(card));
    pressKey(Qt::Key_Return);
    settleUntil([&] { return sheet() != nullptr; });
    // Never counted: the count's fix is offered; Tab reaches a fix button.
    PosModalButton* fix = nullptr;
    // Stops at the first fix button that takes the focus, whichever part it belongs to, and gives
    // up after 30 Tabs.
    for (int i = 0; i < 30 && !fix; ++i) {
        pressKey(Qt::Key_Tab);
        if (auto* b = qobject_cast<PosModalButton*>(QApplication::focusWidget());
            b && b->objectName().startsWith(QStringLiteral("stockHealthFix")))
            fix = b;
    }
    ASSERT_TRUE(fix);
    // The button's name ends in its part's number, so stockHealthFix3 is the count. Name and
    // destination are both read before Enter, because the key closes the sheet and may change the
    // destination.
    const auto part = static_cast<StockHealthPart>(
        fix->objectName().mid(QStringLiteral("stockHealthFix").size()).toInt());
    const Destination before = destination();
    pressKey(Qt::Key_Return);
    settleUntil([&] { return sheet() == nullptr; });
    // Idle stock is listed under the sheet: its fix goes nowhere else.
    EXPECT_EQ(destination(), stock_health_view::fixDestination(part).value_or(before));

    // Open once more and close with Esc.
    card->setFocus(Qt::TabFocusReason);
    // Space must open the sheet just as Enter did. The card is still there even if the fix changed
    // the destination, since the test has no shell to swap the page.
    pressKey(Qt::Key_Space);
    settleUntil([&] { return sheet() != nullptr; });
    pressKey(Qt::Key_Escape);
    settleUntil([&] { return sheet() == nullptr; });

    // The count's fix lands on the stock count.
    card->activate();
    settleUntil([&] { return sheet() != nullptr; });
    // The part's number completes the name. With nothing counted the count has points to win back,
    // so its button must be in the sheet.
    auto* countFix = find<PosModalButton>(
        QStringLiteral("stockHealthFix%1").arg(static_cast<int>(StockHealthPart::count)));
    ASSERT_TRUE(countFix);
    countFix->activate();
    settleUntil([&] { return sheet() == nullptr; });
    EXPECT_EQ(destination(), Destination::stocktake);
}

TEST_F(StockValuePageTest, TabsSearchAndSortByKeys) {
    seedStock();
    auto* page = showPage<StockValuePage>(1366, 1500);
    settleUntil(
        [&] { return page->holder().state().idleStage == StockValueView::IdleStage::table; });
    auto* tabs = find<PageTabs>(QStringLiteral("stockValueThreshold"));
    ASSERT_TRUE(tabs);
    // Starts on the tab of the default threshold, 60, and walks from there to the one for 30.
    tabs->tab(60)->setFocus(Qt::TabFocusReason);
    settle();
    ASSERT_TRUE(tabTo(tabs->tab(30)));
    pressKey(Qt::Key_Space);
    // Input and state are read straight after the key, without a settle, so the holder has to work
    // out the new list at once.
    EXPECT_EQ(page->holder().input().threshold, 30);
    EXPECT_EQ(page->holder().state().idle.size(), 3);  // Brufen joins

    auto* search = find<PageSearchField>(QStringLiteral("stockValueSearch"));
    ASSERT_TRUE(search);
    ASSERT_TRUE(tabTo(search));
    // The keys go to the widget that has the focus, because the search field wraps its line edit.
    // The blanks and capitals check that the search trims and ignores case.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral(" BRUFEN "));
    settle();
    ASSERT_EQ(page->holder().state().idle.size(), 1);
    EXPECT_EQ(page->holder().state().idle[0].name, QStringLiteral("Brufen 400"));
    // The search must be empty again, or the sort below would have one row left and its order
    // would prove nothing.
    search->edit()->clear();
    settle();

    // The sort: its menu opens on Space; Tab and Enter pick the reason.
    auto* sort = find<PageSelect>(QStringLiteral("stockValueSort"));
    ASSERT_TRUE(sort);
    ASSERT_TRUE(tabTo(sort));
    pressKey(Qt::Key_Space);
    ASSERT_TRUE(pickByKeys(1));
    EXPECT_EQ(page->holder().input().sort, StockValueSort::reason);
    // Never sold first: Voltaren and Augmentin before Brufen.
    EXPECT_EQ(page->holder().state().idle.back().name, QStringLiteral("Brufen 400"));

    auto* exportButton = find(QStringLiteral("stockValueExport"));
    ASSERT_TRUE(exportButton);
    ASSERT_TRUE(tabTo(exportButton));
    pressKey(Qt::Key_Return);
    // Asserted before the element is read, since an empty list has no first request. It also shows
    // that one key press asks only once.
    ASSERT_EQ(m_asked.size(), 1u);
    EXPECT_EQ(m_asked[0].kind, ReportKind::stockValue);
    EXPECT_EQ(m_asked[0].title, QStringLiteral("تصدير القيمة المخزنية"));
}

}  // namespace
}  // namespace velora
