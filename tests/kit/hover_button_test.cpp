/*
 * Feeds hand-built enter, leave and mouse events to a HoverButton and checks the flags, looks,
 * taps, cursor and focus policy that result. The fixture's callbacks count taps and flag changes
 * and record the look handed to the painter, so a test sends events first, renders when it needs a
 * look, and then reads the tallies. Two tests at the end put the button on the heap because it is
 * destroyed midway: once with a change still pending from a paint, once by its own action.
 */
#include <QApplication>
#include <QEnterEvent>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <functional>

#include "kit/controls/hover_button.h"
#include "kit_test_support.h"

namespace velora {
namespace {

// Delivery is synchronous, so a test may check flags right after the call. `pos` is in the
// widget's own coordinates and may lie outside it. `buttons` holds what is still down during the
// event: the left button for a press or drag, nothing for a release.
void send(QWidget& w, QEvent::Type type, QPointF pos, Qt::MouseButtons buttons = Qt::NoButton) {
    const QPointF global = w.mapToGlobal(pos);
    if (type == QEvent::Enter) {
        QEnterEvent e(pos, pos, global);
        QCoreApplication::sendEvent(&w, &e);
        return;
    }
    if (type == QEvent::Leave) {
        QEvent e(QEvent::Leave);
        QCoreApplication::sendEvent(&w, &e);
        return;
    }
    // QMouseEvent takes the button that caused the event, and a move has none; a held button
    // travels in `buttons` instead.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, pos, pos, global, button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &e);
}

struct Fixture : ::testing::Test {
    Fixture() {
        button.resize(120, 40);
        button.setOnTap([this] { ++taps; });
        button.setTip(QStringLiteral("طباعة"));
        button.setPainter([this](QPainter&, const QRectF&, const HoverButton::Look& look) {
            seen.push_back(look);
        });
        QObject::connect(&button, &HoverButton::flagsChanged, [this] { ++changes; });
    }
    HoverButton button;
    int taps = 0;
    int changes = 0;
    // Grows by one look per painter call, so back() belongs to the latest paint.
    std::vector<HoverButton::Look> seen;
};

using HoverButtonTest = Fixture;

TEST_F(HoverButtonTest, TapRunsTheActionWithHoverAndPressLooks) {
    send(button, QEvent::Enter, {10, 10});
    EXPECT_TRUE(button.isHovered());
    send(button, QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton);
    EXPECT_TRUE(button.isPressed());
    // Comes before the render so that the recorded look holds the end value of `press`, which is
    // compared with exactly 1.0 below.
    button.settle();
    kit_test::render(button);
    ASSERT_FALSE(seen.empty());
    EXPECT_TRUE(seen.back().enabled);
    EXPECT_TRUE(seen.back().hovered);
    EXPECT_TRUE(seen.back().pressed);
    EXPECT_DOUBLE_EQ(seen.back().press, 1.0);
    // The release lands two pixels away from the press and still counts as a tap, since it is
    // inside the button.
    send(button, QEvent::MouseButtonRelease, {12, 12});
    EXPECT_EQ(taps, 1);
    EXPECT_FALSE(button.isPressed());
    EXPECT_TRUE(button.isHovered());
    EXPECT_EQ(button.cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(button.toolTip(), QStringLiteral("طباعة"));
}

TEST_F(HoverButtonTest, DraggingOffBeforeReleaseCancels) {
    send(button, QEvent::Enter, {10, 10});
    send(button, QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton);
    // The button is 120 wide, so x = 200 lies outside it while the left button is still held.
    send(button, QEvent::MouseMove, {200, 10}, Qt::LeftButton);
    EXPECT_FALSE(button.isPressed());
    EXPECT_FALSE(button.isHovered());  // leaving while held clears both
    // Coming back and releasing inside still does not tap: the tap was cancelled.
    send(button, QEvent::MouseMove, {10, 10}, Qt::LeftButton);
    EXPECT_FALSE(button.isPressed());
    send(button, QEvent::MouseButtonRelease, {10, 10});
    EXPECT_EQ(taps, 0);
    // The next press taps again.
    send(button, QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton);
    send(button, QEvent::MouseButtonRelease, {10, 10});
    EXPECT_EQ(taps, 1);
}

TEST_F(HoverButtonTest, LeavingWhileHeldClearsBothFlags) {
    send(button, QEvent::Enter, {10, 10});
    send(button, QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton);
    // send() ignores the position for a Leave, so the empty braces merely fill the parameter.
    send(button, QEvent::Leave, {});
    EXPECT_FALSE(button.isHovered());
    EXPECT_FALSE(button.isPressed());
    send(button, QEvent::MouseButtonRelease, {10, 10});
    EXPECT_EQ(taps, 0);
}

TEST_F(HoverButtonTest, UnchangedFlagsDoNotRebuild) {
    send(button, QEvent::Enter, {10, 10});
    // The first Enter turns hover on and emits once. The next two find it already on, so the count
    // has to stay at 1.
    const int after = changes;
    send(button, QEvent::Enter, {20, 10});
    send(button, QEvent::Enter, {30, 10});
    EXPECT_EQ(changes, after);
    EXPECT_EQ(after, 1);
}

TEST_F(HoverButtonTest, WithoutAnActionItIsInert) {
    button.setOnTap(nullptr);
    send(button, QEvent::Enter, {10, 10});
    send(button, QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton);
    send(button, QEvent::MouseButtonRelease, {10, 10});
    EXPECT_EQ(taps, 0);
    EXPECT_FALSE(button.isPressed());
    EXPECT_EQ(button.cursor().shape(), Qt::ArrowCursor);
    // The fixture did set a tip, but it is withheld while there is no action.
    EXPECT_TRUE(button.toolTip().isEmpty());
    kit_test::render(button);
    ASSERT_FALSE(seen.empty());
    EXPECT_FALSE(seen.back().enabled);
    EXPECT_FALSE(seen.back().hovered);
    EXPECT_FALSE(seen.back().pressed);
    // Given an action again, it reacts again.
    button.setOnTap([this] { ++taps; });
    // The cursor is back as soon as setOnTap() returns, before any further event.
    EXPECT_EQ(button.cursor().shape(), Qt::PointingHandCursor);
    send(button, QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton);
    send(button, QEvent::MouseButtonRelease, {10, 10});
    EXPECT_EQ(taps, 1);
}

TEST_F(HoverButtonTest, ASurfaceToldToTakeNoFocusKeepsThatThroughNewActions) {
    EXPECT_EQ(button.focusPolicy(), Qt::TabFocus) << "by default Tab reaches an enabled surface";
    button.setTakesFocus(false);
    // Each step of the action's life sets the policy again; none brings Tab back.
    const struct {
        const char* what;
        std::function<void()> onTap;
    } steps[] = {{"another action", [this] { ++taps; }},
                 {"no action", nullptr},
                 {"an action again", [this] { taps += 2; }}};
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        button.setOnTap(s.onTap);
        EXPECT_EQ(button.focusPolicy(), Qt::NoFocus);
    }
    // It still acts; only the focus stays away.
    button.activate();
    EXPECT_EQ(taps, 2);
    button.setTakesFocus(true);
    EXPECT_EQ(button.focusPolicy(), Qt::TabFocus);
}

TEST_F(HoverButtonTest, APointerEventDuringPaintChangesTheLookAfterThatFrame) {
    bool sent = false;
    button.setPainter([&](QPainter&, const QRectF&, const HoverButton::Look& look) {
        seen.push_back(look);
        // Limits the event to the first paint, so that later frames do not send it again.
        if (!sent) {
            sent = true;
            send(button, QEvent::Enter, {10, 10});
            // Although the event has been delivered, the flag holds its old value until the frame
            // is over and the event loop has run.
            EXPECT_FALSE(button.isHovered());
        }
    });
    kit_test::render(button);
    EXPECT_FALSE(button.isHovered());
    EXPECT_FALSE(seen.back().hovered);
    QCoreApplication::processEvents();
    EXPECT_TRUE(button.isHovered());
}

TEST(HoverButton, ASurfaceRemovedWithAChangePendingIsNotRebuilt) {
    auto* button = new HoverButton([] {});
    button->resize(50, 20);
    int changes = 0;
    QObject::connect(button, &HoverButton::flagsChanged, [&] { ++changes; });
    button->setPainter([&](QPainter&, const QRectF&, const HoverButton::Look&) {
        // An Enter that arrives during a paint is put off, which leaves a change pending when
        // render() returns.
        send(*button, QEvent::Enter, {5, 5});
    });
    kit_test::render(*button);
    // Must come before processEvents(): the pending change then meets a button that no longer
    // exists, and no flagsChanged may be counted.
    delete button;
    QCoreApplication::processEvents();
    EXPECT_EQ(changes, 0);
}

TEST(HoverButton, AnActionMayDeleteItsButton) {
    auto* button = new HoverButton();
    button->resize(50, 20);
    // The release below runs this and destroys the button while it is still handling the event.
    // `button` dangles afterwards, so the test reads nothing from it; getting as far as SUCCEED()
    // is the result.
    button->setOnTap([&] { delete button; });
    send(*button, QEvent::MouseButtonPress, {5, 5}, Qt::LeftButton);
    send(*button, QEvent::MouseButtonRelease, {5, 5});
    SUCCEED();
}

}  // namespace
}  // namespace velora
