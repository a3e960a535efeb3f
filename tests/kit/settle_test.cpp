// The screen settle of the tests: it waits for every finite animation to end,
// also those that are no child of the widget it is given.

#include <QVariantAnimation>
#include <QWidget>

#include <gtest/gtest.h>

#include "kit/controls/kit_motion.h"
#include "support/screen_fixture.h"

namespace velora {
namespace {

class Settle : public testing::InstantMotionTest {};

TEST_F(Settle, EndsAnimationsThatAreNoChildOfTheScreen) {
    QWidget screen;
    screen.show();
    QVariantAnimation member;  // a widget's member tween: no parent
    member.setDuration(250);
    member.setStartValue(0.0);
    member.setEndValue(1.0);
    QVariantAnimation child(&screen);
    child.setDuration(250);
    child.setStartValue(0.0);
    child.setEndValue(1.0);
    QVariantAnimation spinner(&screen);  // a loop never holds the settle up
    spinner.setDuration(1000);
    spinner.setLoopCount(-1);
    spinner.setStartValue(0.0);
    spinner.setEndValue(1.0);
    spinner.start();
    member.start();
    child.start();
    testing::settleScreen(&screen);
    EXPECT_EQ(member.state(), QAbstractAnimation::Stopped);
    EXPECT_EQ(member.currentValue().toReal(), 1.0);
    EXPECT_EQ(child.state(), QAbstractAnimation::Stopped);
    EXPECT_EQ(spinner.state(), QAbstractAnimation::Running);
    // Started while a loop keeps the animation clock going: the next jump ends it.
    member.start();
    EXPECT_EQ(member.state(), QAbstractAnimation::Running);
    testing::settleScreen(&screen);
    EXPECT_EQ(member.state(), QAbstractAnimation::Stopped);
}

}  // namespace
}  // namespace velora
