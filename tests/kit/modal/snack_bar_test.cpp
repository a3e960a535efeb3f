/*
 * Checks where a floating message sits, which presses it takes, how long it lasts and what
 * replaces it, all in a real window. Tests put a bar up through the fixture's show(), move time
 * with m_clock, and use hit() and within() to ask the widget tree where a press would land.
 * Removal ends in a deferred deletion, so the queue has to be drained before a QPointer is checked
 * for null.
 */
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "core/utils/clock.h"
#include "kit/controls/hover_button.h"
#include "kit/overlay/floating_message.h"
#include "kit/overlay/overlay_host.h"
#include "kit/overlay/overlay_route.h"
#include "modal_test_support.h"
#include "support/screen_fixture.h"

namespace velora {
namespace {

// Runs the queue, deletions included.
void drainWithDeletions() {
    modal_test::drain();
    // Named by type because ordinary event processing can hold back deleteLater() when no event
    // loop is running, as in a test body. It comes second so that objects released by the queued
    // work are deleted as well.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

class SnackBarTest : public testing::InstantMotionTest {
protected:
    void SetUp() override {
        InstantMotionTest::SetUp();
        // Installed before the window exists, so no message is ever timed by another clock.
        FloatingMessenger::setClock(&m_clock);
        m_window = modal_test::window(1280, 800);
    }
    void TearDown() override {
        // The window goes first, while the clock its messages use is still installed. The static
        // pointer is cleared next, since m_clock dies with the fixture.
        m_window.reset();
        FloatingMessenger::setClock(nullptr);
        InstantMotionTest::TearDown();
    }
    QWidget* screen() const { return m_window->centralWidget(); }
    FloatingMessage* show(const QString& text, int width, int ms, QString action = {},
                          std::function<void()> run = nullptr) {
        FloatingMessageOptions o;
        o.text = text;
        o.width = width;
        o.durationMs = ms;
        o.actionLabel = std::move(action);
        o.action = std::move(run);
        // The result is a raw pointer. Tests that outlive the bar keep it in a QPointer; the
        // others never advance the clock.
        FloatingMessage* bar = FloatingMessenger::of(screen())->show(o);
        drainWithDeletions();
        return bar;
    }
    // The part a press at `p` (window coordinates) lands on.
    QWidget* hit(QPoint p) const { return m_window->childAt(p); }
    // Needed because childAt() returns the innermost widget, perhaps a label inside the bar. A
    // widget counts as within itself, and a null part, meaning nothing was hit, gives false.
    static bool within(const QWidget* part, const QWidget* ancestor) {
        for (const QWidget* w = part; w; w = w->parentWidget()) {
            if (w == ancestor) {
                return true;
            }
        }
        return false;
    }
    // Gives window coordinates, which is what hit() expects.
    QPoint centreOf(const QWidget* w) const { return w->mapTo(m_window.get(), w->rect().center()); }

    TestClock m_clock;
    std::unique_ptr<QMainWindow> m_window;
};

TEST_F(SnackBarTest, LivesInTheOverlayHostAndLetsTheScreenTakeTheRest) {
    QPointer<FloatingMessage> bar = show(QStringLiteral("أُلغيت الدعوة"), 380, 4000);
    OverlayHost* host = OverlayHost::find(screen());
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(bar->parentWidget(), host);
    EXPECT_EQ(host->snackBars(), FloatingMessenger::of(screen()));
    EXPECT_TRUE(host->isVisible());
    // In a window 1280 wide, a centred bar of 380 covers columns 450 to 829. QRect::center()
    // rounds their middle down to 639, hence the tolerance of 1 around 640.
    EXPECT_EQ(bar->width(), 380);
    // Centred above the bottom edge.
    EXPECT_NEAR(bar->geometry().center().x(), 640, 1);
    EXPECT_LT(bar->geometry().bottom(), 800);

    EXPECT_TRUE(within(hit(centreOf(bar)), bar));
    // Everywhere else a press reaches the screen below.
    for (QPoint p : {QPoint(20, 20), QPoint(640, 300), QPoint(1260, 790)}) {
        // Exact equality matters: the host is visible at this point, yet must not be what the
        // press finds.
        EXPECT_EQ(hit(p), screen()) << p.x() << "," << p.y();
    }

    // It goes after its own duration, and the host with it.
    m_clock.advance(3999);
    // One millisecond short of the 4000 the bar was given. The next advance reaches the duration
    // exactly, and that must be enough to end it.
    EXPECT_FALSE(bar->isDismissed());
    m_clock.advance(1);
    drainWithDeletions();
    EXPECT_TRUE(bar.isNull());
    EXPECT_FALSE(host->isVisible());
    EXPECT_EQ(hit(QPoint(640, 300)), screen());
}

TEST_F(SnackBarTest, StaysAboveARouteOpenedLaterAndTakesTapsThere) {
    int acted = 0;
    FloatingMessage* bar = show(QStringLiteral("تم حفظ التقرير.pdf"), 360, 4200,
                                QStringLiteral("فتح المجلد"), [&acted] { ++acted; });
    OverlayHost* host = OverlayHost::find(screen());
    auto* page = new QWidget;
    OverlayRoute* route = host->push(page, {}, [](std::any) {});
    testing::settleScreen(m_window.get());
    // The barrier takes presses away from the bar...
    EXPECT_TRUE(within(hit(QPoint(640, 300)), route));
    // ...but not over the bar, which stands above the route.
    auto* action = bar->findChild<HoverButton*>(QStringLiteral("floatingMessageAction"));
    ASSERT_NE(action, nullptr);
    // Checked before the click because QTest::mouseClick sends the event straight to the widget
    // and would succeed even if the route covered it.
    ASSERT_EQ(hit(centreOf(action)), action);
    QTest::mouseClick(action, Qt::LeftButton, {}, action->rect().center());
    drainWithDeletions();
    EXPECT_EQ(acted, 1);
    route->dismiss();
    drainWithDeletions();
}

TEST_F(SnackBarTest, ClearingRemovesTheBarAndANewOneTakesItsPlace) {
    QPointer<FloatingMessage> first = show(QStringLiteral("أُرسلت الدعوة"), 380, 4000);
    QPointer<FloatingMessage> second = show(QStringLiteral("تعذّر التصدير"), 300, 1800);
    drainWithDeletions();
    // The clock has not moved, so the first bar went because it was replaced, not because its 4000
    // ms ran out. The same holds for the second bar and clear().
    EXPECT_TRUE(first.isNull());
    ASSERT_FALSE(second.isNull());
    EXPECT_EQ(second->width(), 300);
    FloatingMessenger::of(screen())->clear();
    drainWithDeletions();
    EXPECT_TRUE(second.isNull());
    EXPECT_EQ(FloatingMessenger::of(screen())->current(), nullptr);
    EXPECT_FALSE(OverlayHost::find(screen())->isVisible());
}

TEST_F(SnackBarTest, FollowsTheWindowSize) {
    FloatingMessage* bar = show(QStringLiteral("أُلغيت الدعوة"), 380, 4000);
    // The drain after this lets the resize and any layout it queues finish before positions are
    // read.
    m_window->resize(900, 600);
    drainWithDeletions();
    EXPECT_NEAR(bar->geometry().center().x(), 450, 1);
    EXPECT_LT(bar->geometry().bottom(), 600);
    EXPECT_TRUE(within(hit(centreOf(bar)), bar));
    EXPECT_EQ(hit(QPoint(450, 100)), screen());

    testing::saveScreen(m_window.get(), QStringLiteral("kit"), QStringLiteral("snack-bar.png"));
}

}  // namespace
}  // namespace velora
