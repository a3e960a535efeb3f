/*
 * Checks the look and size of tabs, chips, pills and avatars through the colours, text styles and
 * geometry they report, not through painted pixels. State is changed by a setter, a sent hover
 * event or a resize, and the widget is then settled so that the final colours and positions are
 * read. Where the layout matters the widget is shown first, in a Scoped window or a small row of
 * its own; the others are examined straight after construction.
 */
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "kit/page/page_avatar.h"
#include "kit/page/page_chip.h"
#include "kit/page/page_pill.h"
#include "kit/page/page_tabs.h"
#include "kit/theme/tokens.h"
#include "page_test_support.h"

namespace velora {
namespace {

using page_test::Scoped;

// Only delivers the hover; a colour read before the widget is settled may not be the final one.
void pageChromeHover(QWidget& w) {
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(&w, &enter);
}

PageTabsItems periods() {
    return {{QStringLiteral("day"), QStringLiteral("اليوم")},
            {QStringLiteral("week"), QStringLiteral("الأسبوع")},
            {QStringLiteral("month"), QStringLiteral("الشهر")}};
}

// The values run from 0 to 11 and the labels from 1 to 12. Twelve tabs are enough to be wider than
// the phone layouts tested below.
PageTabsItems manyPeriods() {
    PageTabsItems items;
    for (int i = 0; i < 12; ++i) {
        items.append({i, QStringLiteral("الفترة رقم %1").arg(i + 1)});
    }
    return items;
}

TEST(PageTabsTest, TappingAnyTabReportsItsValueAlsoTheSelectedOne) {
    QList<QVariant> calls;
    auto* tabs = new PageTabs(
        QStringLiteral("week"), periods(), [&calls](const QVariant& v) { calls.append(v); },
        Tone::plain);
    Scoped s(tabs);
    // The week is already selected, and its tap must be reported all the same.
    tabs->tab(QStringLiteral("week"))->activate();
    tabs->tab(QStringLiteral("month"))->activate();
    EXPECT_EQ(calls, (QList<QVariant>{QStringLiteral("week"), QStringLiteral("month")}));
    // The owner sets the value; a tap alone moves nothing.
    EXPECT_TRUE(tabs->tab(QStringLiteral("week"))->isSelected());
    // The selection moves only now, when the owner passes the value back.
    tabs->setValue(QStringLiteral("month"));
    tabs->settle();
    EXPECT_FALSE(tabs->tab(QStringLiteral("week"))->isSelected());
    EXPECT_TRUE(tabs->tab(QStringLiteral("month"))->isSelected());
}

struct ToneCase {
    Tone tone;
    int weight;
    QColor selectedFill;
    QColor selectedLabel;
    bool shadow;
};

class PageTabsToneTest : public ::testing::TestWithParam<ToneCase> {};

TEST_P(PageTabsToneTest, SelectedAndOtherTabsLook) {
    const ToneCase& c = GetParam();
    auto* tabs = new PageTabs(
        QStringLiteral("day"), periods(), [](const QVariant&) {}, c.tone);
    Scoped s(tabs);
    PageTab* on = tabs->tab(QStringLiteral("day"));
    PageTab* off = tabs->tab(QStringLiteral("week"));
    // Every tab of a tone has one weight, selected or not.
    EXPECT_EQ(on->labelStyle().weight, c.weight);
    EXPECT_EQ(off->labelStyle().weight, c.weight);
    EXPECT_DOUBLE_EQ(on->labelStyle().size, 12.5);
    EXPECT_EQ(on->fill(), c.selectedFill);
    EXPECT_EQ(on->labelColor(), c.selectedLabel);
    EXPECT_EQ(on->hasShadow(), c.shadow);
    // An unselected tab has no fill of its own, so the track shows through.
    EXPECT_EQ(off->fill().alpha(), 0);
    EXPECT_FALSE(off->hasShadow());
    EXPECT_EQ(off->labelColor(), T::muted);
    // Hover darkens the label of a tab that is not selected, and this comes after the checks of
    // its resting look.
    pageChromeHover(*off);
    off->settleAll();
    EXPECT_EQ(off->labelColor(), T::ink2);
}

INSTANTIATE_TEST_SUITE_P(Tones, PageTabsToneTest,
                         ::testing::Values(ToneCase{Tone::plain, 600, T::white, T::brand, true},
                                           ToneCase{Tone::accent, 800, T::brandFill, T::white,
                                                    false}));

TEST(PageTabsTest, WideStripScrollsSidewaysOnPhoneOnlyAndNeverAsPill) {
    auto* tabs = new PageTabs(
        0, manyPeriods(), [](const QVariant&) {}, Tone::plain);
    // The last argument makes the second strip a pill. It holds the same tabs at the same width,
    // so the missing scroller is due to that argument alone.
    auto* pill = new PageTabs(
        0, manyPeriods(), [](const QVariant&) {}, Tone::plain, true);
    auto* column = new QWidget;
    auto* box = new QVBoxLayout(column);
    box->addWidget(tabs);
    box->addWidget(pill);
    Scoped s(column, 390, 844);
    ASSERT_NE(tabs->scroller(), nullptr);
    EXPECT_EQ(pill->scroller(), nullptr);
    EXPECT_GT(tabs->track()->width(), tabs->width());
    QScrollBar* bar = tabs->scroller()->horizontalScrollBar();
    EXPECT_GT(bar->maximum(), 0);
    bar->setValue(bar->maximum());
    EXPECT_EQ(bar->value(), bar->maximum());

    // On a wider layout the same strip stands without a scroller, and back.
    s.resize(1280);
    // The track goes back to being a direct child of the strip. The scroll bar fetched above
    // belonged to the former scroller and must not be used from here on.
    EXPECT_EQ(tabs->scroller(), nullptr);
    EXPECT_EQ(tabs->track()->parentWidget(), tabs);
    s.resize(600);
    EXPECT_NE(tabs->scroller(), nullptr);
    // The tabs survive both changes of layout, with none lost or doubled.
    EXPECT_EQ(tabs->tabs().size(), 12);
}

TEST(PageTabsTest, TabsStandInReadingOrderTwoApart) {
    auto* tabs = new PageTabs(
        QStringLiteral("day"), periods(), [](const QVariant&) {}, Tone::accent);
    Scoped s(tabs);
    const QList<PageTab*> list = tabs->tabs();
    ASSERT_EQ(list.size(), 3);
    // Right to left: the first tab at the right, 4 in from the track's edge.
    EXPECT_EQ(list[0]->geometry().right(), tabs->track()->width() - 1 - 4);
    // right() of a QRect is its last pixel, left + width - 1, so one more is subtracted to get the
    // gap: with a left of 100 and a right of 97, pixels 98 and 99 lie between.
    EXPECT_EQ(list[0]->geometry().left() - list[1]->geometry().right() - 1, 2);
    EXPECT_EQ(list[1]->geometry().left() - list[2]->geometry().right() - 1, 2);
}

TEST(PageChipTest, SelectedChipIsBrandWithWhiteContentAndDot) {
    PageChip chip({.label = QStringLiteral("منتهية"),
                   .selected = true,
                   .onTap = [] {},
                   .dot = T::danger,
                   .icon = PosIcon::alert,
                   .count = 12});
    EXPECT_EQ(chip.fill(), T::brandFill);
    EXPECT_EQ(chip.border(), T::brandFill);
    // The chip was given a red dot, but while it is selected white takes its place; the given
    // colour returns once it is deselected.
    EXPECT_EQ(chip.dotColor(), T::white);
    EXPECT_EQ(chip.iconColor(), T::white);
    EXPECT_EQ(chip.labelColor(), T::white);
    EXPECT_EQ(chip.countColor(), T::white);
    chip.setSelected(false);
    // The colours are read after settling, so that no change still running is measured.
    chip.settleAll();
    EXPECT_EQ(chip.fill(), T::white);
    EXPECT_EQ(chip.border(), T::line);
    EXPECT_EQ(chip.dotColor(), T::danger);
    EXPECT_EQ(chip.labelColor(), T::ink2);
    EXPECT_EQ(chip.sizeHint().height(), 34);
}

TEST(PageChipTest, HoverBorderOnlyWithAnAction) {
    PageChip active({.label = QStringLiteral("الكل"), .onTap = [] {}});
    PageChip inert({.label = QStringLiteral("الكل")});
    for (PageChip* chip : {&active, &inert}) {
        // There is no layout to size these chips, so they take their own hint before they are
        // shown.
        chip->resize(chip->sizeHint());
        chip->show();
        pageChromeHover(*chip);
        chip->settleAll();
    }
    EXPECT_EQ(active.border(), T::brand);
    EXPECT_EQ(inert.border(), T::line);
    int taps = 0;
    // The inert chip has no callback that could count, so the signal is watched instead: the click
    // must not even emit it.
    QObject::connect(&inert, &HoverButton::tapped, [&taps] { ++taps; });
    QTest::mouseClick(&inert, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(taps, 0);
}

TEST(PagePillTest, TintAndWrapping) {
    PagePill tinted({.label = QStringLiteral("نشط"), .color = T::green});
    // rgb() leaves the alpha out, so the tint must be the pill's own colour and only its opacity,
    // checked next, may differ.
    EXPECT_EQ(tinted.fill().rgb(), T::green.rgb());
    EXPECT_NEAR(tinted.fill().alphaF(), 0.1, 0.002);
    PagePill filled(
        {.label = QStringLiteral("نشط"), .color = T::green, .background = T::greenSoft});
    // A background given explicitly is used as it is, without the tint.
    EXPECT_EQ(filled.fill(), T::greenSoft);

    const QString longLabel =
        QStringLiteral("بانتظار موافقة المالك على تعديل السعر قبل نهاية اليوم الحالي");
    PagePill one({.label = longLabel, .color = T::orange});
    PagePill three({.label = longLabel, .color = T::orange, .dot = true, .maxLines = 3});
    // With no maxLines given, the long label stays on one line even at 150, where the other pill
    // uses all three it is allowed.
    EXPECT_EQ(one.lineCountAt(150), 1);
    EXPECT_EQ(three.lineCountAt(150), 3);
    EXPECT_GT(three.heightForWidth(150), one.sizeHint().height() * 2);
    // A row layout gives the wrapping pill the height its width needs.
    auto* wrapping = new PagePill({.label = longLabel, .color = T::orange, .maxLines = 3});
    // Adding the pill to the layout makes it a child of this row, which deletes it at the end of
    // the test.
    QWidget row;
    auto* box = new QHBoxLayout(&row);
    // Without margins the pill gets the full 150, the width the line counts above were taken at.
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(wrapping);
    // The row's height comes through its layout from the pill's own heightForWidth, so a pill that
    // did not report one would be cut off.
    row.resize(150, row.heightForWidth(150));
    row.show();
    Scoped::settle();
    EXPECT_EQ(wrapping->height(), wrapping->heightForWidth(wrapping->width()));
    EXPECT_EQ(wrapping->lineCountAt(wrapping->width()), 3);
    // A short label keeps one line whatever the limit.
    PagePill shortOne({.label = QStringLiteral("نشط"), .color = T::green, .maxLines = 3});
    EXPECT_EQ(shortOne.lineCountAt(150), 1);
}

TEST(PageAvatarTest, CornerAndInitialsScaleFrom38) {
    struct Case {
        qreal size;
        qreal radius;
        qreal text;
    };
    // Both values grow in proportion from 11 and 14 at size 38. For 54 that is 11 * 54 / 38 =
    // 15.63 and 14 * 54 / 38 = 19.89; the expected numbers are rounded to two places, hence the
    // tolerance of 0.01.
    for (const Case& c : {Case{38, 11, 14}, Case{54, 15.63, 19.89}, Case{36, 10.42, 13.26}}) {
        PageAvatar avatar(QStringLiteral("سع"), T::brandSoft, T::brandDeep, c.size);
        EXPECT_NEAR(avatar.radius(), c.radius, 0.01) << c.size;
        EXPECT_NEAR(avatar.textStyle().size, c.text, 0.01) << c.size;
        EXPECT_EQ(avatar.textStyle().weight, 800);
        EXPECT_EQ(avatar.sizeHint(), QSize(qRound(c.size), qRound(c.size)));
    }
}

}  // namespace
}  // namespace velora
