// The catalogue screens driven by their parts' object names, with PNGs of
// each screen at desktop and phone widths.
#include <QGraphicsOpacityEffect>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include "catalogue_screen_fixture.h"

#include "data/inventory/inventory_scan_providers.h"
#include "domain/catalogue/form_catalogue.h"
#include "features/catalogue/application/catalogue_writes.h"
#include "features/catalogue/presentation/categories_page.h"
#include "features/catalogue/presentation/dosage_form_manager.h"
#include "features/catalogue/presentation/generic_alias_manager.h"
#include "features/catalogue/presentation/materials_model.h"
#include "features/catalogue/presentation/materials_page.h"
#include "features/catalogue/presentation/materials_sliver.h"
#include "features/navigation/presentation/product_form_seam.h"
#include "kit/modal/pos_modal_button.h"
#include "kit/page/page_button.h"
#include "kit/page/page_empty.h"
#include "kit/page/page_icon_button.h"
#include "kit/page/page_table.h"
#include "kit/text/text_block.h"
#include "kit/theme/display_scale.h"

namespace velora::testing {
namespace {

// The width decides the layout: after a resize to 390 the materials page reports its phone layout,
// and the tests then look for the floating add button and the separate sort button.
const QSize kDesktop(1366, 860);
const QSize kPhone(390, 844);

// Drives the materials page through its container and object names. A test seeds the session and
// the catalogue first, then calls open(); scan() feeds codes in through the provider, and sheets()
// tells how many product sheets stand open as a result.
class MaterialsScreenTest : public CatalogueScreenTest {
protected:
    // Returns only once the model holds nine rows, the number seedCatalogue gives these tests, so
    // rows can be checked at once. Seed before calling it, or the awaited count has nothing to
    // come from.
    MaterialsPage* open(QSize size = kDesktop) {
        auto* page = show(new MaterialsPage(*m_container), size);
        settleUntil([page] { return page->model()->rowCount() == 9; });
        return page;
    }
    // Counts overlay routes that hold a product sheet. A route that is already closing can still
    // be found among the window's children, so it is left out; otherwise a sheet just dismissed
    // would count as open.
    int sheets() const {
        int n = 0;
        for (auto* route : m_window->findChildren<OverlayRoute*>()) {
            if (!route->isClosing() && route->findChild<QWidget*>(QStringLiteral("productSheet")))
                ++n;
        }
        return n;
    }
    // Stands in for a scanner: ids are the products the code belongs to, and an empty list means a
    // code nobody owns. The drain lets the page react before the next expectation reads it.
    void scan(QStringList ids, QString text = QStringLiteral("6291100012345")) {
        m_container->read(inventoryScanProvider).set(text, std::nullopt, ids);
        drain();
    }
};

// Takes one page through search, sort, status chip and phone layout in turn. Each step starts from
// what the last one left, so the search has to be cleared before the chip is expected to show
// three rows of the whole list.
TEST_F(MaterialsScreenTest, ListsTotalsSearchesByRankAndSorts) {
    seedSession(true);
    seedCatalogue();
    MaterialsPage* page = open();
    EXPECT_EQ(page->totals().count, 9);
    // Low: Amoxil 8/10, Insulin 3/4, Ventolin 1/2; the zero and negative are out.
    EXPECT_EQ(page->totals().low, 3);
    savePng("catalogue", "materials-desktop");

    auto* search = find<QLineEdit>(QStringLiteral("materialsSearch"));
    ASSERT_TRUE(search);
    search->setFocus();
    QTest::keyClicks(search, QStringLiteral("amox"));
    drain();
    // Names that start with it first, then an alias or word match.
    EXPECT_EQ(page->visibleIds(), (QStringList{"p2", "p1"}));
    savePng("catalogue", "materials-desktop-searched");
    page->setSort(MaterialSort::qty);
    // The same two rows swap places because the quantity order takes no notice of how well a name
    // matched.
    EXPECT_EQ(page->visibleIds(), (QStringList{"p1", "p2"}));
    page->setSort(MaterialSort::name);
    // The bar is rebuilt with the sort; the text stays.
    EXPECT_EQ(page->searchEdit()->text(), QStringLiteral("amox"));
    // The field is asked for again here because the sort rebuilt the bar; the pointer held in
    // search belongs to the earlier bar and must not be used after that point.
    page->searchEdit()->clear();
    drain();

    // The low chip filters, a second tap clears; there is no chip for out.
    tap(QStringLiteral("materialsStatusChip-StockLevel.low"));
    EXPECT_EQ(page->statusFilter(), StockLevel::low);
    EXPECT_EQ(page->visibleIds().size(), 3);
    tap(QStringLiteral("materialsStatusChip-StockLevel.low"));
    EXPECT_FALSE(page->statusFilter());
    EXPECT_FALSE(find(QStringLiteral("materialsStatusChip-StockLevel.out")));

    // The same page is resized, not opened again, so this also covers the switch of layout on a
    // live page.
    resizeWindow(kPhone);
    EXPECT_TRUE(page->isPhoneLayout());
    EXPECT_TRUE(find(QStringLiteral("materialsFab")));
    EXPECT_TRUE(find(QStringLiteral("materialsSortButton")));
    savePng("catalogue", "materials-phone");
}

// Sends three kinds of scan in a row: a code with one owner, a code with two while a sheet is up,
// and a code with none. Only the first may open a sheet, and isOpening() stays true until that
// sheet has gone.
TEST_F(MaterialsScreenTest, ScansNarrowAndOpenOneSheetOnce) {
    seedSession(true);
    seedCatalogue();
    MaterialsPage* page = open();
    // A single owner has two effects at once: the list narrows to that product and its sheet
    // opens. The scanned code also lands in the search field, which is where the default text of
    // scan() is checked.
    scan({"p1"});
    EXPECT_EQ(page->visibleIds(), (QStringList{"p1"}));
    EXPECT_EQ(page->searchEdit()->text(), QStringLiteral("6291100012345"));
    EXPECT_EQ(sheets(), 1);
    EXPECT_TRUE(page->isOpening());
    savePng("catalogue", "product-sheet-desktop");

    // A second scan while the sheet shows narrows the list and opens nothing.
    scan({"p1", "p2"}, QStringLiteral("777"));
    EXPECT_EQ(page->visibleIds(), (QStringList{"p2", "p1"}));
    EXPECT_EQ(sheets(), 1);
    tap(QStringLiteral("product-sheet-close"));
    // sheets() already ignores a closing route, but isOpening() is read as well, so the close is
    // allowed to run to its end first.
    settleRoutes();
    EXPECT_EQ(sheets(), 0);
    EXPECT_FALSE(page->isOpening());

    // A code nobody owns: the barcode message; editing the text ends the scan.
    scan({}, QStringLiteral("999"));
    EXPECT_TRUE(page->visibleIds().isEmpty());
    auto* empty = find<PageEmpty>(QStringLiteral("materialsEmpty"));
    ASSERT_TRUE(empty);
    // The empty state may hold several text blocks, so each is tried, and only the opening words,
    // "the barcode is not registered", are compared. The rest of the message is free to change.
    bool barcodeText = false;
    for (auto* block : empty->findChildren<TextBlock*>())
        barcodeText |= block->text().startsWith(QStringLiteral("الباركود غير مسجّل"));
    EXPECT_TRUE(barcodeText);
    page->searchEdit()->setFocus();
    // With the caret at the end, Backspace removes the last digit and 999 becomes 99. A real key
    // press is used because it is the user's edit that has to end the scan filter; the remaining
    // text stays as an ordinary search.
    page->searchEdit()->end(false);
    QTest::keyClick(page->searchEdit(), Qt::Key_Backspace);
    drain();
    EXPECT_FALSE(page->scanFilter());
    EXPECT_EQ(page->searchEdit()->text(), QStringLiteral("99"));
    EXPECT_EQ(sheets(), 0);
}

TEST_F(MaterialsScreenTest, SheetShowsTheProductsFiguresAndRights) {
    seedSession(true);
    seedCatalogue();
    MaterialsPage* page = open();
    // openRow takes a position, not an id, so the row is looked up in the order now shown. A fixed
    // number would open another product as soon as the default order or the seed changed.
    page->openRow(page->visibleIds().indexOf(QStringLiteral("p1")));
    // Waits for both signs together: the movements block is there and the delete button is not.
    // The sheet fills in after it opens, so checking right away could catch it half built.
    settleUntil([&] {
        return find(QStringLiteral("product-sheet-delete")) == nullptr &&
               find(QStringLiteral("productSheetMovements")) != nullptr;
    });
    EXPECT_TRUE(find(QStringLiteral("product-sheet-edit")));
    // Received and sold: a blocker keeps the delete button away.
    EXPECT_FALSE(find(QStringLiteral("product-sheet-delete")));
    EXPECT_TRUE(find(QStringLiteral("productSheetSparkline")));
    EXPECT_EQ(find<QWidget>(QStringLiteral("productSheetRecent"))
                  ->findChildren<QWidget*>(QStringLiteral("productSheetRecentRow"))
                  .size(),
              2);
    resizeWindow(kPhone);
    savePng("catalogue", "product-sheet-phone");
    tap(QStringLiteral("product-sheet-close"));
}

TEST_F(MaterialsScreenTest, AddsThroughTheFormAndShowsTheBannerThreeSeconds) {
    seedSession(true);
    seedCatalogue();
    // Counts the openings and picks the name for each one: the first gives Zinnat, the second
    // Flagyl. value() returns an empty string past the end of the list, so a surplus opening shows
    // up as a failed expectation and not as a crash.
    int opened = 0;
    QStringList names{QStringLiteral("Zinnat 250"), QStringLiteral("Flagyl 500")};
    product_form_seam::install([&](QWidget*, ProviderContainer&, std::optional<CatalogueItem>,
                                   std::function<void(std::optional<ProductFormResult>)> done) {
        done(ProductFormResult{0, true, QStringLiteral("new"), names.value(opened++)});
    });
    MaterialsPage* page = open();
    labelled(QStringLiteral("إضافة مادة"))->activate();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(page->savedName(), QStringLiteral("Zinnat 250"));
    EXPECT_TRUE(find(QStringLiteral("materialsBanner")));
    savePng("catalogue", "materials-banner");
    // The second save comes at 2000 ms and must restart the three seconds. At 4500 ms the first
    // banner's time (3000) is over but the second's (5000) is not, so Flagyl still shows; the last
    // 500 ms reach 5000 exactly and the banner goes.
    m_clock.advance(2000);
    labelled(QStringLiteral("إضافة مادة"))->activate();
    m_clock.advance(2500);
    drain();
    EXPECT_EQ(page->savedName(), QStringLiteral("Flagyl 500"));
    m_clock.advance(500);
    drain();
    EXPECT_FALSE(page->savedName());
    EXPECT_FALSE(find(QStringLiteral("materialsBanner")));
    // The installed function holds references to opened and names, which end with this test.
    // Taking it out here keeps a later test from calling into variables that no longer exist.
    product_form_seam::install({});
}

// The list itself still opens without the right to manage products. The add button on the desktop
// and the floating one on the phone both stay in place but inactive, so each is first required to
// exist and then checked for its state.
TEST_F(MaterialsScreenTest, WithoutTheRightTheAddButtonsAreDisabled) {
    seedSession(false);
    seedCatalogue();
    open();
    auto* add = labelled(QStringLiteral("إضافة مادة"));
    ASSERT_TRUE(add);
    EXPECT_FALSE(add->isEnabledButton());
    resizeWindow(kPhone);
    auto* fab = find<HoverButton>(QStringLiteral("materialsFab"));
    ASSERT_TRUE(fab);
    EXPECT_FALSE(fab->isActive());
}

// Rows of the list as the page shows them: inside the page, below the lead.
bool rowInSight(MaterialsPage* page, int row) {
    PageTableView* view = page->table()->view();
    // visualRect answers in the viewport's coordinates, which do not show how far the table itself
    // has moved inside the page. Mapping to the page brings that in. The whole row must fit: on a
    // page 560 high, a row of 40 passes with its top anywhere from 0 to 520.
    const QRect r = view->visualRect(page->model()->index(row, 0));
    const int top = view->viewport()->mapTo(page, r.topLeft()).y();
    return top >= 0 && top + r.height() <= page->height();
}

// The distance from the page's top edge, negative once the widget has scrolled above it. mapTo
// needs page to be an ancestor of widget.
int topOf(QWidget* widget, QWidget* page) {
    return widget->mapTo(page, QPoint()).y();
}

// Checks that one offset, the sliver's, moves everything: first it uses up the lead, meaning the
// blocks above the table, and only then do the table's own rows scroll. Wheel, direct offset,
// focus and arrow keys are tried in turn, then the phone layout with its pinned toolbar.
TEST_F(MaterialsScreenTest, HeaderBlocksScrollAwayWithTheRowsInOneView) {
    seedSession(true);
    seedCatalogue();
    // The window is kept low on purpose so that nine rows do not fit under the header blocks and
    // there is something to scroll.
    MaterialsPage* page = open(QSize(1366, 560));
    MaterialsSliver* sliver = page->sliver();
    // Found again at every look: a catalogue refresh builds the figures anew.
    const auto totals = [this] { return find(QStringLiteral("materialsTotals")); };
    ASSERT_TRUE(totals());
    const int totalsTop = topOf(totals(), page);
    const int tableTop = topOf(page->table(), page);
    // The range must be longer than the lead, or the table's rows would never get to scroll and
    // the checks at the end position would have nothing to show.
    ASSERT_GT(sliver->scrollBar()->maximum(), sliver->leadExtent());

    // The wheel over the rows moves the header blocks and the table together.
    PageTableView* view = page->table()->view();
    const QPoint at = view->viewport()->rect().center();
    // An angle delta of -120 is one notch of a common mouse wheel, turned downwards. It goes to
    // the viewport because that is the widget under the pointer when the user scrolls over rows.
    QWheelEvent wheel(at, view->viewport()->mapToGlobal(at), {}, QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(view->viewport(), &wheel);
    drain();
    const int shift = sliver->offset();
    ASSERT_GT(shift, 0);
    // One notch must end inside the lead. Up to there the table only moves along with the header
    // by the same shift, and its own scroll bar stays at 0, as checked below.
    ASSERT_LT(shift, sliver->leadExtent());
    ASSERT_TRUE(totals());
    EXPECT_EQ(topOf(totals(), page), totalsTop - shift);
    EXPECT_EQ(topOf(page->table(), page), tableTop - shift);
    EXPECT_EQ(view->verticalScrollBar()->value(), 0);
    savePng("catalogue", "materials-desktop-scrolled");

    // At the end the lead is gone, the table stands at the top and the one
    // view has scrolled its own rows to the last one: no widget per row.
    sliver->setOffset(sliver->scrollBar()->maximum());
    drain();
    ASSERT_TRUE(totals());
    EXPECT_LT(topOf(totals(), page) + totals()->height(), 0);
    EXPECT_EQ(topOf(page->table(), page), 0);
    EXPECT_GT(view->verticalScrollBar()->value(), 0);
    EXPECT_TRUE(rowInSight(page, page->model()->rowCount() - 1));
    EXPECT_TRUE(view->viewport()->findChildren<QWidget*>().isEmpty());
    savePng("catalogue", "materials-desktop-end");
    // Tab back into the header blocks brings the field into sight.
    m_window->activateWindow();
    // Qt gives keyboard focus only inside the active window, so the focus steps that follow would
    // have no effect on an inactive one.
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_window.get()));
    view->setFocus();
    drain();
    page->searchEdit()->setFocus(Qt::BacktabFocusReason);
    drain();
    EXPECT_GE(topOf(page->searchEdit(), page), 0);

    // From the top, the keyboard walks every row and keeps it in sight,
    // scrolling the header blocks away as it goes; Up brings them back.
    sliver->setOffset(0);
    drain();
    view->setFocus();
    // The walk starts on row 0, so the first Down lands on row 1, where the loop begins. With nine
    // rows it covers rows 1 to 8.
    view->setCurrentIndex(page->model()->index(0, 0));
    for (int row = 1; row < page->model()->rowCount(); ++row) {
        QTest::keyClick(view, Qt::Key_Down);
        drain();
        EXPECT_EQ(view->currentIndex().row(), row);
        EXPECT_TRUE(rowInSight(page, row)) << row;
    }
    // Past the lead's extent the table has begun to scroll its own rows, which shows that the walk
    // went through both stages.
    EXPECT_GT(sliver->offset(), sliver->leadExtent());
    // The current row is now the last, so the first Up lands on the one before it: rows 7 down to
    // 0.
    for (int row = page->model()->rowCount() - 2; row >= 0; --row) {
        QTest::keyClick(view, Qt::Key_Up);
        drain();
        EXPECT_TRUE(rowInSight(page, row)) << row;
    }
    // Coming back to row 0 has to undo the rows' own scrolling, but the header blocks need not be
    // fully in view again; hence at most the lead's extent and not zero.
    EXPECT_LE(sliver->offset(), sliver->leadExtent());
    // Enter still opens the current row's sheet.
    QTest::keyClick(view, Qt::Key_Return);
    drain();
    EXPECT_EQ(sheets(), 1);
    tap(QStringLiteral("product-sheet-close"));
    settleRoutes();
    EXPECT_EQ(sheets(), 0);

    // On a phone the toolbar stays pinned while the totals scroll away.
    resizeWindow(QSize(390, 640));
    QWidget* bar = find(QStringLiteral("materialsPhoneToolbar"));
    ASSERT_TRUE(bar);
    // The starting height of the totals has to be measured at offset 0, whatever position the
    // keyboard walk and the resize left behind.
    sliver->setOffset(0);
    drain();
    ASSERT_TRUE(totals());
    const int phoneTotalsTop = topOf(totals(), page);
    sliver->setOffset(dpi(60));
    drain();
    EXPECT_EQ(topOf(bar, page), 0);
    ASSERT_TRUE(totals());
    // Compared with the offset the sliver reports and not with the 60 asked for, so display
    // scaling does not matter here.
    EXPECT_EQ(topOf(totals(), page), phoneTotalsTop - sliver->offset());
    savePng("catalogue", "materials-phone-scrolled");
}

TEST_F(MaterialsScreenTest, SearchFieldReadsInItsTextsFirstStrongDirection) {
    seedSession(true);
    seedCatalogue();
    MaterialsPage* page = open();
    struct Case {
        QString text;
        Qt::LayoutDirection direction;
    };
    // The rule these cases set down: leading spaces and punctuation are passed over, and the first
    // letter or digit decides. So "500 أموكسيل" reads left to right because of its digits, while "
    // - بانادول 500" reads right to left. An empty field is right to left, as the Arabic screen
    // is.
    const QList<Case> cases{{QString(), Qt::RightToLeft},
                            {QStringLiteral("أموكسيل"), Qt::RightToLeft},
                            {QStringLiteral("amox"), Qt::LeftToRight},
                            {QStringLiteral("6291100"), Qt::LeftToRight},
                            {QStringLiteral("500 أموكسيل"), Qt::LeftToRight},
                            {QStringLiteral(" - بانادول 500"), Qt::RightToLeft},
                            {QString(), Qt::RightToLeft}};
    // The phone comes last on purpose, since the picture after the loop is taken at whatever size
    // is left.
    for (QSize size : {kDesktop, kPhone}) {
        resizeWindow(size);
        for (const Case& c : cases) {
            page->searchEdit()->setText(c.text);
            drain();
            QLineEdit* edit = page->searchEdit();
            EXPECT_EQ(edit->layoutDirection(), c.direction)
                << c.text.toStdString() << " at " << size.width();
            // The caret stands where the text starts: the right for RTL.
            if (c.text.size() < 8) {
                // setText leaves the caret at the end of the text, so only a short text keeps it
                // in the half where the text begins. That is why longer cases are left out of this
                // check; "أموكسيل" with its 7 letters is still in.
                const QRect caret = edit->inputMethodQuery(Qt::ImCursorRectangle).toRect();
                const bool right = caret.center().x() > edit->width() / 2;
                EXPECT_EQ(right, c.direction == Qt::RightToLeft)
                    << c.text.toStdString() << " at " << size.width();
            }
        }
        // A rebuilt bar (another order) keeps the text and its direction.
        page->searchEdit()->setText(QStringLiteral("amox"));
        // Picks whichever order is not in use, so the bar is rebuilt in both passes. A fixed order
        // would change nothing the second time round.
        page->setSort(page->sort() == MaterialSort::qty ? MaterialSort::name : MaterialSort::qty);
        EXPECT_EQ(page->searchEdit()->layoutDirection(), Qt::LeftToRight);
        page->searchEdit()->clear();
        drain();
    }
    savePng("catalogue", "materials-phone-empty-search");
}

// Covers the categories page and the two managers for dosage forms and generic aliases.
// categories() gives an empty list while the provider has no value yet, so it can be polled inside
// settleUntil from the start.
class CategoriesScreenTest : public CatalogueScreenTest {
protected:
    QList<CategorySummary> categories() {
        return m_container->read(categoriesProvider).valueOr({});
    }
};

TEST_F(CategoriesScreenTest, CreatesAndRenamesACategory) {
    seedSession(true);
    seedCatalogue();
    // Runs after seedCatalogue because the UPDATE needs p3 and p6 to exist; they give the category
    // c1 two products. The 'x' dates are mere fillers for columns these checks do not read.
    sql(
        {"INSERT INTO categories (id, pharmacy_id, name, color_hex, note, sort_order, "
         "is_active, created_at, updated_at) VALUES ('c1', 'ph', 'مسكنات', '#F98330', 'للألم "
         "والحرارة', 0, 1, 'x', 'x')",
         "UPDATE products SET category_id = 'c1' WHERE id IN ('p3', 'p6')",
         "INSERT INTO generic_aliases (id, pharmacy_id, generic_name, alias, created_at, "
         "updated_at) VALUES ('a1', 'ph', 'Paracetamol', 'PCM', 'x', 'x')"});
    auto* page = show(new CategoriesPage(*m_container), kDesktop);
    settleUntil([&] { return categories().size() == 1; });
    savePng("catalogue", "categories-desktop");

    auto* add = labelled(QStringLiteral("تصنيف جديد"));
    ASSERT_TRUE(add);
    add->activate();
    settleRoutes();
    auto* name = find<QWidget>(QStringLiteral("categoryName"));
    ASSERT_TRUE(name);
    auto* edit = name->findChild<QLineEdit*>();
    // An empty name is refused in place.
    tap(QStringLiteral("categorySave"));
    EXPECT_TRUE(find(QStringLiteral("categoryNameEmpty"))->isVisible());
    // The spaces around the name are deliberate: the saved category is looked up below by the
    // trimmed name.
    edit->insert(QStringLiteral("  مضادات حيوية "));
    drain();
    EXPECT_FALSE(find(QStringLiteral("categoryNameEmpty"))->isVisible());
    savePng("catalogue", "category-form");
    tap(QStringLiteral("categorySave"));
    settleUntil([&] { return categories().size() == 2; });
    ASSERT_EQ(categories().size(), 2);
    // The new category's id is made during the save, so it has to be found through the name before
    // the page can be told to choose it.
    QString created;
    for (const auto& c : categories()) {
        if (c.name == QStringLiteral("مضادات حيوية"))
            created = c.id;
    }
    ASSERT_FALSE(created.isEmpty());
    // The first form must be gone before the second opens. Both use the name categoryName, and a
    // lookup could otherwise return the field of the old one.
    settleRoutes();

    page->choose(created);
    tap(QStringLiteral("categoryEdit"));
    settleRoutes();
    auto* renamed = find<QWidget>(QStringLiteral("categoryName"))->findChild<QLineEdit*>();
    // The form opens with the present name in it, so the text is selected first; insert() then
    // replaces it where it would otherwise add to it.
    renamed->selectAll();
    renamed->insert(QStringLiteral("مضادات"));
    tap(QStringLiteral("categorySave"));
    // Id and name are matched together, so the change must have reached the same record. The count
    // of 2 afterwards shows that no further category was made.
    settleUntil([&] {
        for (const auto& c : categories()) {
            if (c.id == created && c.name == QStringLiteral("مضادات"))
                return true;
        }
        return false;
    });
    EXPECT_EQ(categories().size(), 2);
    settleRoutes();
    resizeWindow(kPhone);
    savePng("catalogue", "categories-phone");
}

TEST_F(CategoriesScreenTest, WritesNeedTheRightToManageProducts) {
    seedSession(false);
    show(new CategoriesPage(*m_container), kDesktop);
    auto* add = labelled(QStringLiteral("تصنيف جديد"));
    ASSERT_TRUE(add);
    EXPECT_FALSE(add->isEnabledButton());
    // Checked where the write happens, whatever the screen showed.
    catalogue_writes::CategoryDraft draft;
    draft.name = QStringLiteral("مسكنات");
    draft.colorHex = QStringLiteral("#0087B7");
    // The writes are called directly, past the disabled button, and with valid input, so that the
    // right is the only ground for refusing them. The exception arrives when the result is
    // awaited, and the counts below prove that no row was written.
    auto save = catalogue_writes::saveCategory(*m_container, draft);
    EXPECT_THROW(await(std::move(save)), CatalogueWriteRefused);
    auto forms =
        catalogue_writes::saveDosageForms(*m_container, FormCatalogue::builtIn().entries());
    EXPECT_THROW(await(std::move(forms)), CatalogueWriteRefused);
    // The alias comes first and the generic name second. Both are strings, so swapping them would
    // still compile.
    auto alias = catalogue_writes::addAlias(*m_container, QStringLiteral("PCM"),
                                            QStringLiteral("Paracetamol"));
    EXPECT_THROW(await(std::move(alias)), CatalogueWriteRefused);
    EXPECT_EQ(count("SELECT COUNT(*) FROM categories"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM dosage_forms"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM generic_aliases"), 0);
}

TEST_F(CategoriesScreenTest, FormManagerWarnsWhenNoneIsShownAndRestores) {
    seedSession(true);
    seedCatalogue();
    auto* page = show(new QWidget, kDesktop);
    showDosageFormManager(page, *m_container);
    settleRoutes();
    savePng("catalogue", "dosage-form-manager");
    // Every row's name is formRow- followed by its form's wire text, so the pattern collects them
    // all, one for each of the 22 forms.
    auto rows = m_window->findChildren<QWidget*>(QRegularExpression(QStringLiteral("^formRow-")));
    ASSERT_EQ(rows.size(), 22);
    // The first row cannot go up nor the last down: their buttons do nothing
    // and show a faint arrow.
    const auto entriesShown = dosage_form::catalogue().entries();
    // The buttons have the same names in every row, so the row is found first and the button
    // inside it.
    const auto buttonOf = [&](const FormEntry& entry, const char* name) {
        return find<QWidget>(QStringLiteral("formRow-") + dosage_form::wire(entry.form))
            ->findChild<PageIconButton*>(QString::fromLatin1(name));
    };
    EXPECT_FALSE(buttonOf(entriesShown.first(), "formUp")->isActive());
    EXPECT_FALSE(buttonOf(entriesShown.last(), "formDown")->isActive());
    // Compares the same arrow in two rows, one inactive and one active. That shows the faint arrow
    // differs without tying the test to an exact colour.
    EXPECT_NE(buttonOf(entriesShown.first(), "formUp")->iconColor(),
              buttonOf(entriesShown.last(), "formUp")->iconColor());
    // Hide every shown form, then save: the warning, and nothing written.
    const auto entries = dosage_form::catalogue().entries();
    // Only shown forms are pressed, since the button toggles: pressing it on a hidden form would
    // bring that form back and the list would not end up empty.
    for (const FormEntry& entry : entries) {
        auto* row = find<QWidget>(QStringLiteral("formRow-") + dosage_form::wire(entry.form));
        if (entry.active)
            row->findChild<HoverButton*>(QStringLiteral("formVisibility"))->activate();
    }
    drain();
    tap(QStringLiteral("formSave"));
    EXPECT_TRUE(find(QStringLiteral("formNoneShown"))->isVisible());
    EXPECT_EQ(count("SELECT COUNT(*) FROM dosage_forms"), 0);
    savePng("catalogue", "dosage-form-manager-none-shown");
    // A hidden form's row is faded and its visibility button shows the
    // crossed-out eye; a shown one is whole with the open eye.
    const auto looksHidden = [](QWidget* row) {
        // A row with no effect gives a null pointer here, and the && then stops before the opacity
        // is read. The fade and the icon must both agree for a row to count as hidden.
        auto* faded = qobject_cast<QGraphicsOpacityEffect*>(row->graphicsEffect());
        auto* eye = row->findChild<PageIconButton*>(QStringLiteral("formVisibility"));
        return faded && qFuzzyCompare(faded->opacity(), 0.55) && eye->icon() == PosIcon::eyeOff;
    };
    for (QWidget* row : rows) {
        SCOPED_TRACE(row->objectName().toStdString());
        EXPECT_TRUE(looksHidden(row));
    }
    tap(QStringLiteral("formRestore"));
    EXPECT_FALSE(find(QStringLiteral("formNoneShown"))->isVisible());
    // Nothing has been saved yet, so the catalogue still holds the entries from before the hiding
    // and serves as the expected state for each restored row.
    for (const FormEntry& entry : dosage_form::catalogue().entries()) {
        auto* row = find<QWidget>(QStringLiteral("formRow-") + dosage_form::wire(entry.form));
        SCOPED_TRACE(row->objectName().toStdString());
        EXPECT_EQ(looksHidden(row), !entry.active);
        // A shown row must have no effect object at all; one left behind at full opacity would
        // fail.
        EXPECT_EQ(row->graphicsEffect() == nullptr, entry.active);
    }
    tap(QStringLiteral("formSave"));
    // Saving writes all 22 forms, the hidden ones too: 18 active, 4 not. Their order counts from
    // 0, so the highest is 21.
    settleUntil([&] { return count("SELECT COUNT(*) FROM dosage_forms") == 22; });
    EXPECT_EQ(count("SELECT COUNT(*) FROM dosage_forms WHERE is_active = 1"), 18);
    EXPECT_EQ(count("SELECT MAX(sort_order) FROM dosage_forms"), 21);
}

// Each row's product count sits on the middle of the row, level with the
// text of the name field beside it.
TEST_F(CategoriesScreenTest, FormManagerCountsStandLevelWithTheirNames) {
    seedSession(true);
    seedCatalogue();
    auto* page = show(new QWidget, kDesktop);
    showDosageFormManager(page, *m_container);
    settleRoutes();
    auto rows = m_window->findChildren<QWidget*>(QRegularExpression(QStringLiteral("^formRow-")));
    ASSERT_EQ(rows.size(), 22);
    for (QWidget* row : rows) {
        SCOPED_TRACE(row->objectName().toStdString());
        auto* count = row->findChild<TextBlock*>(QStringLiteral("formCount"));
        auto* name = row->findChild<QLineEdit*>();
        ASSERT_TRUE(count && name);
        ASSERT_TRUE(count->isVisible());
        // geometry() is relative to the label's parent, so this comparison holds only while the
        // count is a direct child of the row. The name field may sit deeper, hence mapTo.
        const QRect at = count->geometry();
        const int nameMiddle = name->mapTo(row, name->rect().center()).y();
        // A label stretched over the full row would have its middle in the right place wherever
        // its text was drawn, so it must first be shorter than the row.
        EXPECT_LT(at.height(), row->height());
        EXPECT_NEAR(at.center().y(), row->rect().center().y(), 1);
        EXPECT_NEAR(at.center().y(), nameMiddle, 2);
    }
}

// Builds 55 products with 55 different generic names and one alias, then expects the manager to
// list 40 of them and say so in a line below.
TEST_F(CategoriesScreenTest, AliasManagerShowsFortyOfFiftyFive) {
    seedSession(true);
    std::vector<std::string> rows;
    for (int i = 0; i < 55; ++i) {
        // Starting at 100 gives every number three digits, so the names sort the same as text and
        // as numbers.
        const std::string n = std::to_string(100 + i);
        rows.push_back(
            "INSERT INTO products (id, pharmacy_id, name, generic_name, dosage_form, "
            "created_at, updated_at) VALUES ('g" +
            n + "', 'ph', 'Brand " + n + "', 'Generic " + n + "', 'tablet', 'x', 'x')");
    }
    // The alias is stored under "generic 120" in lower case while the product says "Generic 120".
    // The provider must still give 55 entries and not 56, so the two have to be matched without
    // regard to case.
    rows.push_back(
        "INSERT INTO generic_aliases (id, pharmacy_id, generic_name, alias, created_at, "
        "updated_at) VALUES ('a1', 'ph', 'generic 120', 'GS', 'x', 'x')");
    sql(rows);
    auto* page = show(new QWidget, kDesktop);
    // The empty listener keeps the provider in use while its value loads. Its handle goes into the
    // fixture's m_keep so that it outlives this statement.
    m_keep.push_back(m_container->listen(genericAliasesProvider, [](const auto&) {}));
    settleUntil([&] { return m_container->read(genericAliasesProvider).valueOr({}).size() == 55; });
    showGenericAliasManager(page, *m_container);
    settleRoutes();
    settleUntil([&] { return find(QStringLiteral("aliasMore")) != nullptr; });
    auto* more = find<TextBlock>(QStringLiteral("aliasMore"));
    ASSERT_TRUE(more);
    EXPECT_EQ(more->text(), QStringLiteral("تظهر 40 من 55 — ابحث لتجد غيرها."));
    EXPECT_EQ(m_window->findChildren<QWidget*>(QStringLiteral("genericRow")).size(), 40);
    savePng("catalogue", "alias-manager");
}

}  // namespace
}  // namespace velora::testing
