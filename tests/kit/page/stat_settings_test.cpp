/*
 * Checks statistic cards, the grid that arranges them, and the settings rows with their controls.
 * Grid and row tests run over widths around the limits, 640 and 1100, and read the resulting form
 * from the widgets' positions. Simpler controls are built on the stack and asked directly, without
 * being shown. Controls report a wish through their callback and leave their own value alone.
 */
#include <QTest>

#include <gtest/gtest.h>

#include "kit/page/stat_card.h"
#include "kit/page/stat_grid.h"
#include "kit/settings/setting_controls.h"
#include "kit/settings/setting_row.h"
#include "kit/text/text_block.h"
#include "page_test_support.h"

namespace velora {
namespace {

using page_test::Scoped;

StatCardOptions card(const QString& label, const QString& value, Tone tone = Tone::plain) {
    StatCardOptions o;
    o.label = label;
    o.value = value;
    o.unit = QStringLiteral("د.ع");
    o.tone = tone;
    return o;
}

// strip is the joined form in which the cards become cells; rows is not reported by the grid but
// worked out from the card positions.
struct GridCase {
    int width;
    int cards;
    bool strip;
    int columns;
    int rows;
};

class StatGridTest : public ::testing::TestWithParam<GridCase> {};

TEST_P(StatGridTest, FormColumnsAndRows) {
    const GridCase& c = GetParam();
    QList<StatCard*> cards;
    for (int i = 0; i < c.cards; ++i) {
        cards.append(
            new StatCard(card(QStringLiteral("المبيعات"), QString::number(1000 * (i + 1)))));
    }
    auto* grid = new StatGrid(cards);
    Scoped s(grid, c.width, 800);
    EXPECT_EQ(grid->isStrip(), c.strip);
    EXPECT_EQ(grid->columns(), c.columns);
    // Cards on one line share a y, so the number of distinct values is the number of rows: five
    // cards in 2 columns give 3.
    QSet<int> tops;
    for (StatCard* k : cards) {
        tops.insert(k->y());
        EXPECT_EQ(k->isCell(), c.strip);
    }
    EXPECT_EQ(tops.size(), c.rows);
    // Cells of a row share one width.
    EXPECT_NEAR(cards.first()->width(), cards.last()->width(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StatGridTest,
    ::testing::Values(GridCase{640, 3, true, 3, 1}, GridCase{641, 3, false, 3, 1},
                      GridCase{1000, 5, false, 2, 3}, GridCase{1200, 5, false, 4, 2},
                      GridCase{800, 1, false, 1, 1}, GridCase{500, 4, true, 2, 2}));

TEST(StatCardTest, TonesAndShrinking) {
    StatCard warn(card(QStringLiteral("نواقص"), QStringLiteral("3"), Tone::warn));
    EXPECT_EQ(warn.fill(), QColor(0xFF, 0xF0, 0xE2));
    EXPECT_EQ(warn.valueColor(), T::orangeDeep);
    // As a cell the card gives up its own fill. The warn figure keeps its colour, while the ok
    // figure further down changes to another green.
    warn.setCell(true);
    EXPECT_EQ(warn.fill().alpha(), 0);
    EXPECT_EQ(warn.valueColor(), T::orangeDeep);

    StatCard green(card(QStringLiteral("الربح"), QStringLiteral("1"), Tone::ok));
    // The card's large figure in the green that reads at 3:1 on white.
    EXPECT_EQ(green.valueColor(), T::greenFill);
    green.setCell(true);
    EXPECT_EQ(green.valueColor(), QColor(0x1F, 0x9D, 0x57));

    auto* wide =
        new StatCard(card(QStringLiteral("قيمة المخزون"), QStringLiteral("1,234,567,890,123")));
    // 150 is too narrow for the long amount, so it has to shrink, but its scale must stay above 0
    // to remain visible.
    Scoped s(wide, 150, 200);
    EXPECT_LT(wide->valueScale(), 1.0);
    EXPECT_GT(wide->valueScale(), 0.0);
}

struct StackCase {
    int width;
    bool stacked;
};

class SettingRowStackTest : public ::testing::TestWithParam<StackCase> {};

TEST_P(SettingRowStackTest, StacksAt1100) {
    auto* control = new SettingSwitch(true, [](bool) {});
    auto* row = new SettingRow(QStringLiteral("تقريب النقد"), QStringLiteral("يقرّب المبلغ المستحق"),
                               control);
    Scoped s(row, GetParam().width, 400);
    EXPECT_EQ(row->isStacked(), GetParam().stacked);
    if (GetParam().stacked) {
        EXPECT_GT(control->y(), row->hintText()->geometry().bottom());
    } else {
        EXPECT_LT(control->x(), row->hintText()->x());  // at the end: the left in right to left
    }
}

// 1100 still stacks and 1101 does not, so the limit itself belongs to the stacked form.
INSTANTIATE_TEST_SUITE_P(Widths, SettingRowStackTest,
                         ::testing::Values(StackCase{1100, true}, StackCase{1101, false},
                                           StackCase{600, true}));

TEST(SettingRowTest, LongHintWrapsWithin420) {
    auto* row = new SettingRow(
        QStringLiteral("بداية يوم العمل"),
        QStringLiteral(
            "الوقت الذي يبدأ فيه يوم العمل الجديد في الصيدلية، وتحسب منه التقارير اليومية وإغلاق "
            "اليوم وكل ما يتعلق بالمناوبات والنقد في الدرج"),
        new SettingValue(QStringLiteral("08:30"), std::nullopt, true, true));
    // The row is far wider than the hint needs to be cut at 420, so the wrapping must come from
    // the hint's own limit and not from a lack of room.
    Scoped s(row, 1600, 400);
    EXPECT_LE(row->hintText()->width(), 420);
    EXPECT_GT(row->hintText()->lineCountFor(row->hintText()->width()), 1);
}

TEST(SettingRowsTest, DividersBetweenParts) {
    EXPECT_TRUE(settingRows({}).isEmpty());
    QWidget a, b, c;
    const QList<QWidget*> one = settingRows({&a});
    EXPECT_EQ(one, QList<QWidget*>{&a});
    const QList<QWidget*> three = settingRows({&a, &b, &c});
    // A divider goes between neighbours and not at the ends: three parts and two dividers make
    // five, with the dividers at 1 and 3. The test stops on another size because the next lines
    // index the list.
    ASSERT_EQ(three.size(), 5);
    EXPECT_NE(qobject_cast<SettingDivider*>(three[1]), nullptr);
    EXPECT_NE(qobject_cast<SettingDivider*>(three[3]), nullptr);
    EXPECT_EQ(three[2], &b);
    // The dividers were created by settingRows() and have no parent here, so the test deletes
    // them. The parts themselves are on the stack and must stay out of this list.
    qDeleteAll(QList<QWidget*>{three[1], three[3]});
}

TEST(SettingSwitchTest, TapAsksForTheOppositeAndInertIsHalfTransparent) {
    std::optional<bool> asked;
    SettingSwitch on(true, [&asked](bool v) { asked = v; });
    on.activate();
    EXPECT_EQ(asked, false);
    EXPECT_TRUE(on.value());  // changes only when the page sets it
    // On sits toward the end edge: the left in right to left, the right otherwise.
    on.setLayoutDirection(Qt::RightToLeft);
    // The knob rests at 3 or 23, and the direction mirrors which of them means on. Off in right to
    // left is therefore 23, the same place as on in left to right.
    EXPECT_DOUBLE_EQ(on.knobLeft(), 3);
    on.setLayoutDirection(Qt::LeftToRight);
    EXPECT_DOUBLE_EQ(on.knobLeft(), 23);
    // A missing callback is what makes the switch inert and half transparent; its value still
    // places the knob.
    SettingSwitch inert(false, nullptr);
    inert.setLayoutDirection(Qt::RightToLeft);
    EXPECT_FALSE(inert.isActive());
    EXPECT_DOUBLE_EQ(inert.opacity(), 0.5);
    EXPECT_DOUBLE_EQ(inert.knobLeft(), 23);
}

TEST(SettingValueTest, LtrKeepsTimesLeftToRight) {
    SettingValue time(QStringLiteral("08:30"), std::nullopt, true, true);
    EXPECT_TRUE(time.isLtr());
    EXPECT_EQ(time.style().weight, 700);
}

}  // namespace
}  // namespace velora
