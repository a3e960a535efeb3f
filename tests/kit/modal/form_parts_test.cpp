/*
 * Checks the building parts of a modal form one by one: the grid that places cells, text fields
 * and areas, choice controls, sections, key-value lines and labels. The grid's arithmetic is
 * tested first through its static functions, without a window; later tests put real widgets into a
 * window and read back geometry, text, caret and colours. Where a look is animated or a dialog
 * opens, the screen has to settle before anything is read. The text field tests share a fixture
 * that owns the window and turns thousands grouping on, while the choice controls are driven by
 * mouse clicks and judged by what their callbacks record.
 */
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

#include "domain/common/iqd.h"
#include "kit/controls/dashed_rule.h"
#include "kit/modal/modal_chips.h"
#include "kit/modal/modal_field.h"
#include "kit/modal/modal_grid.h"
#include "kit/modal/modal_key_value.h"
#include "kit/modal/modal_section.h"
#include "kit/modal/modal_segmented.h"
#include "kit/modal/modal_text_area.h"
#include "kit/modal/modal_text_field.h"
#include "kit/modal/pos_modal.h"
#include "kit/modal/show_pos_modal.h"
#include "kit/text/text_block.h"
#include "modal_test_support.h"
#include "support/screen_fixture.h"

namespace velora {
namespace {

using testing::typeInto;

TEST(ModalGridColumns, CountFollowsWidthAndLayout) {
    struct Case {
        qreal width;
        qreal layout;
        int columns;
    };
    // The steps agree with cells at least 190 wide and gaps of 13: 2 * 190 + 13 = 393, 3 * 190 + 2
    // * 13 = 596 and 4 * 190 + 3 * 13 = 799, so one pixel less loses a column. At 2000 nine such
    // cells would fit, but the count stays at 4; at 100 it is still 1, not 0.
    for (const Case c : {Case{600, 640, 1}, Case{900, 640, 1}, Case{392, 641, 1}, Case{393, 641, 2},
                         Case{595, 1280, 2}, Case{596, 1280, 3}, Case{799, 1280, 4},
                         Case{2000, 1280, 4}, Case{100, 1280, 1}}) {
        EXPECT_EQ(ModalGrid::columnsFor(c.width, c.layout), c.columns)
            << c.width << " on " << c.layout;
    }
}

TEST(ModalGridColumns, RowsBreakAtFullWidthItems) {
    using Rows = QList<QList<int>>;
    // The flags say which items take the full width, and the result lists item indices row by row.
    // Five plain items in two columns leave the last one alone.
    EXPECT_EQ(ModalGrid::rowsFor({false, false, false, false, false}, 2),
              (Rows{{0, 1}, {2, 3}, {4}}));
    // The full-width item 1 closes the row before it, so item 0 stands alone although two more
    // columns were free there.
    EXPECT_EQ(ModalGrid::rowsFor({false, true, false, false, false}, 3),
              (Rows{{0}, {1}, {2, 3, 4}}));
    EXPECT_EQ(ModalGrid::rowsFor({false, true, false}, 1), (Rows{{0}, {1}, {2}}));
    EXPECT_TRUE(ModalGrid::rowsFor({}, 3).isEmpty());
}

TEST(ModalGridLayout, AShortLastRowKeepsTheColumnWidthsRightToLeft) {
    auto window = modal_test::window(1280, 800);
    QList<ModalGrid::Item> items;
    QList<QWidget*> cells;
    for (int i = 0; i < 5; ++i) {
        auto* w = new QWidget();
        w->setFixedHeight(40);
        cells << w;
        items.append({false, w});
    }
    auto* grid = new ModalGrid(items, window->centralWidget());
    // 393 is the narrowest width that holds two columns, so a rounding error in the cell width
    // would show at once.
    grid->setGeometry(0, 0, 393, grid->heightForWidth(393));
    grid->show();
    ASSERT_EQ(grid->columns(), 2);
    // (393 - 13) / 2 = 190, with nothing left over.
    const int cell = (393 - 13) / 2;
    EXPECT_EQ(cells[0]->width(), cell);
    // QRect::right() is left + width - 1, so a cell flush with the right end of a 393 wide grid
    // ends at 392.
    EXPECT_EQ(cells[0]->geometry().right(), 392) << "the first cell stands at the right";
    EXPECT_LT(cells[1]->geometry().left(), cells[0]->geometry().left());
    EXPECT_EQ(cells[2]->y(), 40 + 13);
    // The fifth item is alone in its row, yet it keeps 190 instead of stretching, and starts from
    // the right like the rows above it.
    EXPECT_EQ(cells[4]->width(), cell);
    EXPECT_EQ(cells[4]->geometry().right(), 392);
    // Five items in two columns make three rows with two gaps: 120 + 26 = 146.
    EXPECT_EQ(grid->height(), 3 * 40 + 2 * 13);
}

class ModalGridOnScreen : public testing::InstantMotionTest {};

TEST_F(ModalGridOnScreen, OnANarrowWindowEverythingStacksAndAnEmptyGridTakesNoSpace) {
    auto window = modal_test::window(640, 800);
    QPointer<ModalGrid> grid;
    auto* route = showPosModal<int>(
        window.get(),
        [&](OverlayRoute&) -> QWidget* {
            // The builder hands the grid out through a QPointer, since the dialog is created
            // inside the call and the test has no other handle on it.
            grid = new ModalGrid({{false, new QWidget()}, {false, new QWidget()}});
            return new PosModal(QStringLiteral("تجربة"), PosIcon::grid, {grid});
        },
        [](std::optional<int>) {});
    ASSERT_TRUE(route);
    testing::settleScreen(window.get());
    EXPECT_EQ(grid->columns(), 1);
    ModalGrid empty({});
    EXPECT_EQ(empty.heightForWidth(500), 0);
    EXPECT_TRUE(empty.isHidden());
}

class TextFieldTest : public testing::InstantMotionTest {
protected:
    void SetUp() override {
        InstantMotionTest::SetUp();
        window = modal_test::window(800, 600);
        // This is static state that outlives a single test, so it is set before each one; the
        // grouped test relies on it for its comma.
        Iqd::groupThousands = true;
    }
    // The central widget owns the field. Each call uses the same rectangle and moves the focus, so
    // a second field takes it from the first.
    ModalTextField* field(ModalTextFieldOptions options) {
        auto* f = new ModalTextField(options, window->centralWidget());
        f->setGeometry(10, 10, 300, 40);
        f->show();
        f->edit()->setFocus();
        return f;
    }
    std::unique_ptr<QMainWindow> window;
};

TEST_F(TextFieldTest, ArabicDigitsAreGroupedWithTheCaretAfterTheSameDigit) {
    ModalTextFieldOptions o;
    o.grouped = true;
    auto* f = field(o);
    typeInto(f->edit(), QStringLiteral("١٢٣٤٥"));
    EXPECT_EQ(f->text(), QStringLiteral("12,345"));
    // Five digits and one comma: the caret stands at the end, at 6 and not at 5.
    EXPECT_EQ(f->edit()->cursorPosition(), 6);
    // A digit typed in the middle: the caret stays after it.
    f->edit()->setCursorPosition(1);
    // U+0669 is the Arabic-Indic nine. Typed after the 1 it turns 12,345 into 192,345; the comma
    // moves one digit on, but lies behind the caret, which ends at 2.
    typeInto(f->edit(), QString(QChar(0x0669)));
    EXPECT_EQ(f->text(), QStringLiteral("192,345"));
    EXPECT_EQ(f->edit()->cursorPosition(), 2);
}

// Grouping is on for the whole fixture, so the missing comma in 1234 shows that the field's own
// option decides. The letter passes through unchanged.
TEST_F(TextFieldTest, UngroupedFieldsOnlyTurnDigitsWestern) {
    auto* f = field({});
    typeInto(f->edit(), QStringLiteral("ب١٢٣٤"));
    EXPECT_EQ(f->text(), QStringLiteral("ب1234"));
    EXPECT_EQ(f->edit()->cursorPosition(), 5);
}

TEST_F(TextFieldTest, HintShowsOnlyWhileEmpty) {
    ModalTextFieldOptions o;
    o.hint = QStringLiteral("ابحث");
    auto* f = field(o);
    EXPECT_TRUE(f->isHintShown());
    f->setText(QStringLiteral("x"));
    EXPECT_FALSE(f->isHintShown());
    f->edit()->clear();
    EXPECT_TRUE(f->isHintShown());
}

TEST_F(TextFieldTest, AnErrorFieldStaysPinkWhileFocused) {
    ModalTextFieldOptions o;
    o.error = true;
    auto* f = field(o);
    ASSERT_TRUE(f->edit()->hasFocus());
    // The look takes 150 ms; its end is what counts.
    testing::settleScreen(f);
    EXPECT_EQ(f->boxBackground(), QColor(0xFE, 0xF6, 0xF6));
    EXPECT_EQ(f->boxBorder(), QColor(0xF0, 0xB4, 0xB4));
    ModalTextFieldOptions plain;
    // A plain field under the same focus is the counterpart: it turns to the brand border, which
    // the error field above must not do.
    auto* g = field(plain);
    testing::settleScreen(g);
    EXPECT_EQ(g->boxBackground(), QColor(Qt::white));
    EXPECT_EQ(g->boxBorder(), T::brand);
}

TEST_F(TextFieldTest, MonoAndLtrFieldsRunLeftToRight) {
    // Either option alone must be enough, so each is set without the other.
    ModalTextFieldOptions mono;
    mono.mono = true;
    ModalTextFieldOptions ltr;
    ltr.ltr = true;
    EXPECT_EQ(field(mono)->edit()->layoutDirection(), Qt::LeftToRight);
    EXPECT_EQ(field(ltr)->edit()->layoutDirection(), Qt::LeftToRight);
    EXPECT_EQ(field({})->edit()->layoutDirection(), Qt::RightToLeft);
}

TEST_F(TextFieldTest, ATextAreaIsExactlyItsLinesHigh) {
    auto* area = new ModalTextArea(QStringLiteral("ملاحظات"), 3, window->centralWidget());
    area->setGeometry(10, 60, 300, area->sizeHint().height());
    area->show();
    // The height is taken while the area is empty and compared once six lines are in it: the text
    // may not make the box grow.
    const int empty = area->edit()->height();
    area->setText(QStringLiteral("١\n2\n3\n4\n5\n6"));
    EXPECT_EQ(area->edit()->height(), empty);
    EXPECT_EQ(area->text(), QStringLiteral("1\n2\n3\n4\n5\n6"));
    EXPECT_FALSE(area->isHintShown());
    // Three lines of Arabic with its marks show whole, and the fourth starts
    // below them.
    area->setText(QStringLiteral("أُسْبُوع\nإِبْرَة\nآلام ؤئ\nجرعة"));
    QTextCursor cursor(area->edit()->document());
    // Gives the rectangle of the caret at the start of a paragraph, in viewport coordinates. Each
    // paragraph here is short enough to stand for one line.
    auto lineRect = [&](int block) {
        cursor.setPosition(area->edit()->document()->findBlockByNumber(block).position());
        return area->edit()->cursorRect(cursor);
    };
    const int shown = area->edit()->viewport()->height();
    EXPECT_GE(lineRect(0).top(), 0);
    EXPECT_LE(lineRect(2).bottom(), shown);
    EXPECT_GE(lineRect(3).top(), lineRect(2).bottom());
    EXPECT_GT(lineRect(3).bottom(), shown);
}

TEST(ModalChoices, SegmentsAndChipsReportTapsAndLeaveTheValueToTheOwner) {
    auto window = modal_test::window(800, 600);
    QList<int> changed;
    ModalSegmented<int> seg(
        2, {{1, QStringLiteral("نقدي"), PosIcon::cash}, {2, QStringLiteral("آجل"), std::nullopt}},
        [&](int v) { changed << v; }, window->centralWidget());
    seg.setGeometry(10, 10, 300, seg.sizeHint().height());
    seg.show();
    const auto buttons = seg.segmentButtons();
    ASSERT_EQ(buttons.size(), 2);
    EXPECT_GT(buttons[0]->x(), buttons[1]->x()) << "the first option at the right";
    QTest::mouseClick(buttons[1], Qt::LeftButton);
    QTest::mouseClick(buttons[0], Qt::LeftButton);
    // The control starts at value 2, so the first tap hits the option already selected and still
    // has to be reported.
    EXPECT_EQ(changed, (QList<int>{2, 1})) << "the selected one reports again";
    // Two taps have not moved the selection: index 1 is value 2. Only setValue(1) below moves it
    // to index 0.
    EXPECT_EQ(seg.selectedIndex(), 1);
    seg.setValue(1);
    EXPECT_EQ(seg.selectedIndex(), 0);

    QList<QString> toggled;
    ModalChips<QString> chips(
        {{QStringLiteral("a"), QStringLiteral("أقراص")},
         {QStringLiteral("b"), QStringLiteral("شراب")}},
        {QStringLiteral("b")}, [&](QString v) { toggled << v; }, window->centralWidget());
    chips.setGeometry(10, 80, 300, chips.heightForWidth(300));
    chips.show();
    EXPECT_FALSE(chips.isOn(0));
    EXPECT_TRUE(chips.isOn(1));
    QTest::mouseClick(chips.chips()[0], Qt::LeftButton);
    EXPECT_EQ(toggled, QList<QString>{QStringLiteral("a")});
    EXPECT_FALSE(chips.isOn(0));
    // The new set replaces the old one instead of adding to it, so b goes off as a comes on.
    chips.setSelected({QStringLiteral("a")});
    EXPECT_TRUE(chips.isOn(0));
    EXPECT_FALSE(chips.isOn(1));
}

TEST(ModalStatics, SectionsKeyValuesAndLabels) {
    ModalSection first(QStringLiteral("البيانات"), true);
    ModalSection next(QStringLiteral("الأسعار"));
    // The section flagged as first has nothing above it to be parted from, so it gets no dashed
    // rule.
    EXPECT_EQ(first.findChild<DashedRule*>(), nullptr);
    EXPECT_NE(next.findChild<DashedRule*>(), nullptr);

    ModalKeyValue plain(QStringLiteral("المجموع"), QStringLiteral("12,000"));
    EXPECT_EQ(plain.valueText()->style().color, T::ink);
    ModalKeyValueOptions red;
    red.color = T::danger;
    red.last = true;
    ModalKeyValue coloured(QStringLiteral("الباقي"), QStringLiteral("500"), red);
    EXPECT_EQ(coloured.valueText()->style().color, T::danger);
    EXPECT_TRUE(coloured.isLast());

    ModalField field(new QWidget(), {.label = QStringLiteral("اسم المنتج"),
                                     .required = true,
                                     .help = QStringLiteral("يظهر على الإيصال")});
    EXPECT_NE(field.findChild<TextBlock*>(QStringLiteral("modalFieldRequired")), nullptr);
    EXPECT_NE(field.findChild<TextBlock*>(QStringLiteral("modalFieldHelp")), nullptr);
    ModalField bare(new QWidget());
    // Without a label the text block is not created at all, rather than left there empty.
    EXPECT_EQ(bare.findChild<TextBlock*>(QStringLiteral("modalFieldLabel")), nullptr);
}

TEST(ModalStatics, ALabelIsCutAtTwoLines) {
    TextBlock label(QString(QStringLiteral("كلمة ")).repeated(60), AppText::sans(11.5));
    label.setMaxLines(2);
    // Sixty words need far more than two lines at 200, so the count returned is the limit itself.
    EXPECT_EQ(label.lineCountFor(200), 2);
    // The label needs a real size before it can tell whether its text was cut.
    label.resize(200, label.heightForWidth(200));
    EXPECT_TRUE(label.isElided());
}

}  // namespace
}  // namespace velora
