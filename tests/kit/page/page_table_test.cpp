/*
 * Exercises the table at three levels: the pure planning functions with plain column lists, the
 * delegate with rectangles and states but no view, and the whole table inside a Scoped with a
 * model behind it. Columns travel in a PageTableLook and behaviour in PageTableOptions, while the
 * rows live in a PageTableModel that the test owns. That model is declared before the Scoped, so
 * it is destroyed after it and outlasts the shown table. After a change of rows or a scroll,
 * pending events have to run before geometry is read.
 */
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include "kit/page/page_table.h"
#include "kit/page/page_table_head.h"
#include "kit/theme/display_scale.h"
#include "page_test_support.h"

namespace velora {
namespace {

using page_test::Scoped;

// The four columns that most table tests share. The first has no caption, which matters to the
// stacked plan, and the flex values add up to 20, so the name column with 9 gets the largest
// share.
PageTableColumns expiryColumns() {
    return {{2, QString()},
            {9, QStringLiteral("المادة")},
            {5, QStringLiteral("الصلاحية")},
            {4, QStringLiteral("القيمة بالكلفة")}};
}

// leading distinguishes unset, where the plan picks the leading columns itself, from an explicit
// list. All lists hold column indexes, and the expected plan reads leading, captioned lines,
// footer.
struct PlanCase {
    const char* name;
    PageTableColumns columns;
    std::optional<QList<int>> leading;
    QList<int> footer;
    PageTableStackPlan expected;
};

class StackPlanTest : public ::testing::TestWithParam<PlanCase> {};

TEST_P(StackPlanTest, Plan) {
    const PlanCase& c = GetParam();
    EXPECT_EQ(page_table::stackPlan(c.columns, c.leading, c.footer), c.expected) << c.name;
}

// Index 3 is the one without a caption. It is neither leading nor footer in the case that uses it,
// so it must vanish from the plan: with 2 leading and 5 as footer, only 0, 1 and 4 remain.
PageTableColumns sixColumns() {
    return {{1, QStringLiteral("أ")}, {1, QStringLiteral("ب")},  {1, QStringLiteral("ج")},
            {1, QString()},           {1, QStringLiteral("هـ")}, {1, QStringLiteral("و")}};
}

// Left to itself, the plan leads with the columns up to and including the first captioned one,
// here 0 and 1. When no column has a caption there is no such stop, and all three lead.
INSTANTIATE_TEST_SUITE_P(
    Cases, StackPlanTest,
    ::testing::Values(PlanCase{"default leading takes the icon and the name",
                               expiryColumns(),
                               std::nullopt,
                               {},
                               PageTableStackPlan{{0, 1}, {2, 3}, {}}},
                      PlanCase{"leading and footer given; uncaptioned column hidden",
                               sixColumns(),
                               QList<int>{2},
                               {5},
                               PageTableStackPlan{{2}, {0, 1, 4}, {5}}},
                      PlanCase{"all captions empty: everything leads",
                               PageTableColumns{{1, QString()}, {1, QString()}, {1, QString()}},
                               std::nullopt,
                               {},
                               PageTableStackPlan{{0, 1, 2}, {}, {}}}));

TEST(PageTableColumnsTest, FixedWidthsFirstThenFlexShares) {
    const PageTableColumns columns{{1, QString(), 60.0}, {2, QString()}, {1, QString()}};
    // The fixed 60 comes off first, leaving 300, which the flex values 2 and 1 split into 200 and
    // 100.
    const QList<qreal> w = page_table::cellWidths(columns, {0, 1, 2}, 360);
    EXPECT_EQ(w, (QList<qreal>{60, 200, 100}));
    // Fixed widths wider than the room leave the flex columns nothing.
    EXPECT_EQ(page_table::cellWidths(columns, {0, 1, 2}, 40), (QList<qreal>{60, 0, 0}));
}

// Makes four cells per row, matching both expiryColumns() and the models built with 4. The index
// goes into the name and the amount, so row 0 shows 1000 and row 4 shows 5000.
QList<QList<PageTableCell>> rows(int count) {
    QList<QList<PageTableCell>> out;
    for (int i = 0; i < count; ++i) {
        out.append({{QStringLiteral("●")},
                    {QStringLiteral("باراسيتامول %1").arg(i)},
                    {QStringLiteral("2027-03-01"), PageCellLook::muted},
                    {QString::number(1000 * (i + 1)), PageCellLook::number}});
    }
    return out;
}

struct HeadCase {
    int width;
    bool headShown;
    bool stacked;
};

class PageTableFormTest : public ::testing::TestWithParam<HeadCase> {};

TEST_P(PageTableFormTest, HeadAndFormFollowTheLayout) {
    PageTableModel model(4);
    model.setRows(rows(5));
    PageTableLook look;
    look.columns = expiryColumns();
    PageTableOptions options;
    // Needed for the head to disappear at phone width; it lets one case check the head and the row
    // form together.
    options.hideHeadOnPhone = true;
    auto* table = new PageTable(look, &model, options);
    Scoped s(table, GetParam().width, 700);
    EXPECT_EQ(table->head()->isVisible(), GetParam().headShown);
    EXPECT_EQ(table->isStacked(), GetParam().stacked);
    // A separate delegate that was never switched to stacking gives the one-line height as a
    // yardstick. A row taller than that must be stacked, and the comparison has to agree with the
    // expected form in both cases.
    const int wide = PageTableDelegate(look).rowHeight();
    EXPECT_EQ(table->view()->visualRect(model.index(1, 0)).height() > wide, GetParam().stacked);
}

INSTANTIATE_TEST_SUITE_P(Widths, PageTableFormTest,
                         ::testing::Values(HeadCase{900, false, true}, HeadCase{901, true, false}));

// Narrowing the window to a phone turns the same view's rows into stacked
// cards at once, and widening it turns them back: every row is measured
// again, none keeps the height of the other form.
TEST(PageTableTest, SwitchesFormLiveAsTheWindowNarrowsAndWidens) {
    PageTableModel model(4);
    model.setRows(rows(200));
    PageTableLook look;
    look.columns = expiryColumns();
    auto* table = new PageTable(look, &model);
    Scoped s(table, 1280, 700);
    const int wide = table->view()->visualRect(model.index(0, 0)).height();
    // The height taken above serves as the one-line baseline for the whole loop, so the test stops
    // here if the table did not start in the wide form.
    ASSERT_FALSE(table->isStacked());
    // Goes into the phone form, back out, and in again at a narrower width, so both directions of
    // the switch are covered on one view.
    for (int width : {900, 1280, 390}) {
        s.resize(width, 700);
        const bool phone = width <= 900;
        EXPECT_EQ(table->isStacked(), phone) << width;
        // The last of the 200 rows lies far outside the viewport, which shows that rows out of
        // sight are measured again too.
        for (int row : {0, 1, 199}) {
            const int h = table->view()->visualRect(model.index(row, 0)).height();
            EXPECT_EQ(h > wide, phone) << width << " row " << row;
        }
        // The scroll range follows the new heights.
        table->view()->scrollToBottom();
        Scoped::settle();
        // If the range still came from the shorter one-line heights, scrolling to the bottom would
        // stop early and leave the last row out of view.
        EXPECT_TRUE(table->view()->viewport()->rect().intersects(
            table->view()->visualRect(model.index(199, 0))))
            << width;
    }
}

TEST(PageTableTest, WithoutStackingAPhoneTableKeepsOneLineAndScrollsSideways) {
    PageTableModel model(4);
    model.setRows(rows(3));
    PageTableLook look;
    look.columns = expiryColumns();
    PageTableOptions options;
    options.stackOnPhone = false;
    // The content may not get narrower than 820, so a 390 wide window has to scroll sideways. At
    // 1280 it fits, and the range falls back to 0.
    options.phoneMinWidth = 820;
    auto* table = new PageTable(look, &model, options);
    Scoped s(table, 390, 600);
    EXPECT_FALSE(table->isStacked());
    EXPECT_GT(table->sideways()->horizontalScrollBar()->maximum(), 0);
    s.resize(1280, 600);
    EXPECT_EQ(table->sideways()->horizontalScrollBar()->maximum(), 0);
}

TEST(PageTableDelegateTest, StackedCellsStandWhereThePlanPutsThem) {
    PageTableLook look;
    look.columns = expiryColumns();
    PageTableDelegate d(look);
    d.setStacked(true);
    // rowHeight() is asked after setStacked(true), so the rectangle has the stacked height; asked
    // earlier, it would be that of a single line.
    const QList<QRectF> cells = d.cellRects(QRectF(0, 0, 390, d.rowHeight()), Qt::RightToLeft);
    // Leading line: icon then name on one line, the icon at the right.
    EXPECT_EQ(cells[0].top(), cells[1].top());
    EXPECT_GT(cells[0].left(), cells[1].left());
    // Captioned lines below, in column order, each after the 86 caption box.
    EXPECT_GT(cells[2].top(), cells[1].bottom());
    EXPECT_GT(cells[3].top(), cells[2].bottom());
    // Measured from the right edge, because the direction is right to left: 390 - 18 = 372, less
    // the 86 caption box is 286, less 10 gives 276.
    EXPECT_NEAR(cells[2].right(), 390 - 18 - 86 - 10, 0.01);
}

TEST(PageTableDelegateTest, FillsByState) {
    // Neither clickable nor given a hover colour, so a row under the pointer stays white. In the
    // fillFor() calls the first argument is the selected state and the second the pointer being
    // over the row.
    PageTableLook plain;
    PageTableDelegate inert(plain);
    EXPECT_FALSE(inert.hoverColor());
    EXPECT_EQ(inert.fillFor(false, true, std::nullopt), T::white);

    PageTableLook clickable;
    clickable.clickable = true;
    PageTableDelegate live(clickable);
    EXPECT_EQ(live.fillFor(false, true, std::nullopt), QColor(0xFB, 0xFD, 0xFE));
    // A selected row keeps its fill under the pointer.
    EXPECT_EQ(live.fillFor(true, true, std::nullopt), T::brandSoft);

    PageTableLook tinted;
    // A hover colour takes effect without the row being clickable, so hover feedback and tapping
    // are independent settings.
    tinted.hoverColor = T::hoverTint;
    PageTableDelegate hoverOnly(tinted);
    EXPECT_EQ(hoverOnly.fillFor(false, true, std::nullopt), T::hoverTint);
}

TEST(PageTableTest, FirstRowHasNoDividerAndTheKeyboardTapsTheCurrentRow) {
    PageTableModel model(4);
    model.setRows(rows(4));
    PageTableLook look;
    look.columns = expiryColumns();
    look.clickable = true;
    // A plain red that is easy to tell apart in the grabbed image, so one pixel on a row's top
    // edge shows whether a divider was drawn there.
    look.dividerColor = QColor(0xFF, 0x00, 0x00);
    auto* table = new PageTable(look, &model);
    std::optional<int> tapped;
    table->setOnRowTap([&tapped](int row) { tapped = row; });
    Scoped s(table, 1280, 600);
    // The viewport is grabbed rather than the table, because visualRect() answers in viewport
    // coordinates and can then index the image directly.
    const QImage image = page_test::grab(*table->view()->viewport());
    const QRect first = table->view()->visualRect(model.index(0, 0));
    const QRect second = table->view()->visualRect(model.index(1, 0));
    EXPECT_NE(image.pixelColor(first.center().x(), first.top()), QColor(0xFF, 0, 0));
    EXPECT_EQ(image.pixelColor(second.center().x(), second.top()), QColor(0xFF, 0, 0));

    table->view()->setFocus();
    table->view()->setCurrentIndex(model.index(0, 0));
    QTest::keyClick(table->view(), Qt::Key_Down);
    QTest::keyClick(table->view(), Qt::Key_Return);
    // Down moves the current row from 0 to 1 and Return taps it. Comparing the optional with a
    // number also fails when no tap came at all.
    EXPECT_EQ(tapped, 1);
    QTest::mouseClick(table->view()->viewport(), Qt::LeftButton, {}, second.center());
    EXPECT_EQ(tapped, 1);
    tapped.reset();
    QTest::mouseClick(table->view()->viewport(), Qt::LeftButton, {},
                      table->view()->visualRect(model.index(2, 0)).center());
    EXPECT_EQ(tapped, 2);
}

TEST(PageTableTest, CellActionsFittedHeightAndCellToolTips) {
    PageTableModel model(4);
    auto withTip = [](int count) {
        QList<QList<PageTableCell>> out = rows(count);
        for (auto& row : out)
            row[2].toolTip = QStringLiteral("إيقاف الحساب");
        return out;
    };
    model.setRows(withTip(3));
    PageTableLook look;
    look.columns = expiryColumns();
    look.clickable = true;
    look.leadLineHeight = 40;
    PageTableOptions options;
    options.fitRows = true;
    auto* table = new PageTable(look, &model, options);
    std::optional<int> rowTapped;
    std::optional<std::pair<int, int>> cellTapped;
    table->setOnRowTap([&](int row) { rowTapped = row; });
    // The handler's answer decides what happens next: true means the cell took the tap and the
    // row's own tap must not run, false passes the click on to the row.
    table->view()->setOnCellTap(
        [&](int row, int column) {
            if (column != 2)
                return false;
            cellTapped = {row, column};
            return true;
        },
        2);
    Scoped s(table, 1280, 700);
    const int rowHeight = table->rowDelegate()->rowHeight();
    // With a scale of 1 this is 40 + 2 * 12 - 1 = 63; the - 1 tolerates one pixel of difference.
    EXPECT_GE(rowHeight, dpi(40) + 2 * dpi(12) - 1) << "the lead line sets the row's height";
    // As tall as head and rows, whatever room the page gives.
    EXPECT_EQ(table->view()->height(), 3 * rowHeight);
    EXPECT_EQ(table->height(), table->head()->height() + 3 * rowHeight);
    model.setRows(withTip(5));
    // The fitted height follows the new row count only once the pending layout has run, growing
    // from 3 to 5 row heights.
    Scoped::settle();
    EXPECT_EQ(table->view()->height(), 5 * rowHeight);

    // A click on the action cell runs it alone; elsewhere the row's tap runs.
    auto* view = table->view();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->cellRect(1, 2).center());
    EXPECT_EQ(cellTapped, (std::pair<int, int>{1, 2}));
    EXPECT_FALSE(rowTapped);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->cellRect(1, 1).center());
    EXPECT_EQ(rowTapped, 1);
    // Space works the action cell of the keyboard's current row.
    view->setFocus();
    // The current cell is in column 0, yet Space must report column 2, so the key goes to the
    // action column and not to the cell that happens to be current.
    view->setCurrentIndex(model.index(3, 0));
    QTest::keyClick(view, Qt::Key_Space);
    EXPECT_EQ(cellTapped, (std::pair<int, int>{3, 2}));

    // The tool tip is the cell's under the pointer, none elsewhere.
    EXPECT_EQ(view->toolTipAt(view->cellRect(0, 2).center()), QStringLiteral("إيقاف الحساب"));
    EXPECT_TRUE(view->toolTipAt(view->cellRect(0, 1).center()).isEmpty());
}

TEST(PageTableTest, TenThousandRowsMakeOneItemViewWithoutAWidgetPerRow) {
    PageTableModel model(4);
    model.setRows(rows(10000));
    PageTableLook look;
    look.columns = expiryColumns();
    auto* table = new PageTable(look, &model);
    Scoped s(table, 1280, 700);
    // findChildren() searches the whole subtree, so the limit takes in the head, the viewport and
    // the scroll bars. Widgets made per row would push the count far past 20.
    EXPECT_LT(table->findChildren<QWidget*>().size(), 20);
    table->view()->scrollToBottom();
    Scoped::settle();
    // A valid index 5 pixels above the bottom edge means rows really fill the viewport at the end
    // of the range, with no gap below the last one.
    EXPECT_TRUE(
        table->view()->indexAt(QPoint(10, table->view()->viewport()->height() - 5)).isValid());
    s.resize(390, 700);
    EXPECT_TRUE(table->isStacked());
}

}  // namespace
}  // namespace velora
