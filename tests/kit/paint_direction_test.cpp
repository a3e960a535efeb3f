// Placing along the reading direction: every helper in both directions, and
// the button styles' colours by state.

#include <QWidget>

#include <gtest/gtest.h>

#include "kit/layout/paint_direction.h"
#include "kit/style/kit_styles.h"

namespace velora {
namespace {

// Each row holds the results expected for the same outer box, x 10 to 110, in one direction. Among
// the rectangles only x differs between the rows; y and the sizes are the same both ways.
TEST(PaintDirection, BandsAndRunsFollowTheWidgetsOwnDirection) {
    const QRectF outer(10, 5, 100, 20);
    const struct {
        Qt::LayoutDirection direction;
        QRectF start, end, afterStart, beforeEnd, mirrored;
        qreal offset;
        QRectF first, second;  // a run of 10 then 20 wide, 4 apart, 6 in from the start
        Qt::Alignment startAlign;
    } cases[] = {
        {Qt::LeftToRight,
         {10, 5, 30, 20},
         {80, 5, 30, 20},
         {40, 5, 70, 20},
         {10, 5, 70, 20},
         {20, 0, 10, 4},
         16,
         {16, 13, 10, 4},
         {30, 11, 20, 8},
         Qt::AlignLeft},
        {Qt::RightToLeft,
         {80, 5, 30, 20},
         {10, 5, 30, 20},
         {10, 5, 70, 20},
         {40, 5, 70, 20},
         {90, 0, 10, 4},
         104,
         {94, 13, 10, 4},
         {70, 11, 20, 8},
         Qt::AlignRight},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.direction == Qt::RightToLeft ? "rtl" : "ltr");
        QWidget widget;
        widget.setLayoutDirection(c.direction);
        const PaintDirection dir(&widget);
        EXPECT_EQ(dir.rtl(), c.direction == Qt::RightToLeft);
        EXPECT_EQ(dir.atStart(outer, 30), c.start);
        EXPECT_EQ(dir.atEnd(outer, 30), c.end);
        EXPECT_EQ(dir.afterStart(outer, 30), c.afterStart);
        EXPECT_EQ(dir.beforeEnd(outer, 30), c.beforeEnd);
        // Reflects about the middle of outer: right to left the left edge becomes 10 + 110 - 30 =
        // 90, while left to right the rectangle comes back as it was.
        EXPECT_EQ(dir.mirrored(QRectF(20, 0, 10, 4), outer), c.mirrored);
        EXPECT_EQ(dir.fromStart(outer, 6), c.offset);
        EXPECT_EQ(dir.startAlignment(), c.startAlign);
        // The run keeps its place between calls, so the two takes must stay in this order. Right
        // to left it starts at 110 - 6 = 104, the first item covers 94 to 104, the gap of 4 leaves
        // 90 and the second covers 70 to 90. Heights are centred: 5 + (20 - 8) / 2 = 11 for the
        // second.
        auto run = dir.from(outer, 6);
        EXPECT_EQ(run.take(10, 4, 4), c.first);
        EXPECT_EQ(run.take(20, 8), c.second);
        // A place an offset in from the start, as the parts lay out rows.
        EXPECT_EQ(dir.atStart(dir.afterStart(outer, 6), 10).left(), c.first.left());
    }
    // The widget's direction counts, not the application's.
    QWidget ltr;
    ltr.setLayoutDirection(Qt::LeftToRight);
    EXPECT_FALSE(PaintDirection(&ltr).rtl());
}

TEST(KitStyles, ButtonsTakeTheirColoursFromTheirTone) {
    const struct {
        const ButtonStyle* style;
        bool enabled;
        // The rows use 0 and 1 only. Ghost ink and border turn to brand at 1, yet a disabled
        // button expects the muted ink at 1 too, so being disabled outweighs hover.
        qreal hover;
        QColor fill, ink, border;
    } cases[] = {
        {&st::primaryButton, true, 0, T::brandFill, T::white, Roles::none()},
        {&st::dangerButton, true, 1, T::danger, T::white, Roles::none()},
        {&st::warnButton, true, 0, T::orangeFill, T::white, Roles::none()},
        {&st::primaryButton, false, 1, T::line, T::muted, Roles::none()},
        {&st::ghostButton, true, 0, T::white, T::ink2, T::line},
        {&st::ghostButton, true, 1, T::white, T::brand, T::brand},
        {&st::ghostButtonFit, false, 1, T::line, T::muted, T::line},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.style->fill(c.enabled), c.fill);
        EXPECT_EQ(c.style->ink(c.enabled, c.hover), c.ink);
        // A row without a border accepts a transparent colour whatever its other channels; the
        // exact colour is compared just where a border is expected.
        EXPECT_EQ(c.style->border(c.enabled, c.hover).alpha() > 0, c.border.alpha() > 0);
        if (c.border.alpha() > 0) {
            EXPECT_EQ(c.style->border(c.enabled, c.hover), c.border);
        }
    }
}

}  // namespace
}  // namespace velora
