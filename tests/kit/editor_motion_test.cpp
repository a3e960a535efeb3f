// The editor frame's motion: its entrance and exit with the kit's route, the
// sheets' rise and the narrow tab bar's slide.

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include "kit/controls/kit_motion.h"
#include "kit/editor/editor_shell.h"
#include "kit/overlay/overlay_host.h"
#include "kit/overlay/overlay_route.h"
#include "support/screen_fixture.h"

namespace velora {
namespace {

using velora::testing::settleScreen;
using velora::testing::waitUntil;

struct EntranceCase {
    qreal t;
    bool dialog;
    EvEntrance look;
};

TEST(EvEntrance, TheFrameAtEachPointOfItsEntrance) {
    // A dialog 700 high: it rises 2 % of its height (14 px) at the start.
    const EntranceCase cases[] = {
        {0.0, true, {0.0, 0.0, 0.98, 14.0}},
        {0.5, true, {0.5, 0.94995, 0.98 + 0.02 * 0.94995, 14.0 * (1 - 0.94995)}},
        {1.0, true, {1.0, 1.0, 1.0, 0.0}},
        {0.0, false, {0.0, 0.0, 1.0, 40.0}},
        {0.5, false, {0.5, 0.80240, 1.0, 40.0 * (1 - 0.80240)}},
        {1.0, false, {1.0, 1.0, 1.0, 0.0}},
    };
    for (const EntranceCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "t " << c.t << (c.dialog ? " wide" : " narrow"));
        const EvEntrance got = EvShell::entranceAt(c.t, c.dialog, 700);
        EXPECT_NEAR(got.backdrop, c.look.backdrop, 1e-3);
        EXPECT_NEAR(got.opacity, c.look.opacity, 1e-3);
        EXPECT_NEAR(got.scale, c.look.scale, 1e-4);
        EXPECT_NEAR(got.lift, c.look.lift, 0.05);
    }
}

class EditorMotion : public ::testing::Test {
protected:
    void SetUp() override {
        window.setLayoutDirection(Qt::RightToLeft);
        window.resize(1280, 800);
        window.show();
        QApplication::processEvents();
    }
    template <class O>
    static bool gone(const QPointer<O>& object) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return !object;
    }
    QWidget window;
};

// Opened by the kit's route the frame comes in over the route's 240 ms and,
// closed, goes out the same way backwards before the route goes.
TEST_F(EditorMotion, TheFrameComesInAndGoesOutWithItsRoute) {
    auto* shell = new EvShell([] {}, [](int) {});
    OverlayRoute* opened = showEvPanel(
        &window, shell, [] {}, [](std::any) {});
    QPointer<OverlayRoute> route = opened;
    ASSERT_TRUE(route);
    EXPECT_EQ(route->options().transitionMs, 240);
    EXPECT_LT(shell->entrance(), 1.0);
    EXPECT_TRUE(shell->frame()->graphicsEffect()) << "the dialog is drawn moving";
    ASSERT_TRUE(waitUntil([&] { return shell->entrance() == 1.0; }));
    EXPECT_FALSE(shell->frame()->graphicsEffect()) << "at rest it is drawn directly";
    EXPECT_FALSE(shell->frame()->mask().isEmpty()) << "with its round corners";

    QList<qreal> leaving;
    QObject::connect(route.data(), &OverlayRoute::progressChanged, shell,
                     [&](qreal t) { leaving.append(t); });
    route->closeWith(7);
    ASSERT_TRUE(route) << "the route stays while the frame goes out";
    EXPECT_TRUE(route->isClosing());
    ASSERT_TRUE(waitUntil([&] { return shell->frame()->graphicsEffect() || !route; }));
    ASSERT_TRUE(waitUntil([&] { return gone(route); }));
    ASSERT_GE(leaving.size(), 2);
    EXPECT_TRUE(
        std::any_of(leaving.begin(), leaving.end(), [](qreal t) { return t > 0 && t < 1; }));
    EXPECT_TRUE(std::is_sorted(leaving.rbegin(), leaving.rend()));
    EXPECT_EQ(leaving.back(), 0.0);
}

// Shown outside the kit's route, the frame is in place at once.
TEST_F(EditorMotion, AFrameOutsideTheRouteHasNoEntrance) {
    auto* shell = new EvShell([] {}, [](int) {}, &window);
    shell->resize(window.size());
    shell->show();
    QApplication::processEvents();
    EXPECT_EQ(shell->entrance(), 1.0);
    EXPECT_FALSE(shell->frame()->graphicsEffect());
}

// A sheet's card fades in and rises from 40 px below to its place on first
// showing, wide and narrow; under the test switch it is in place at once.
TEST_F(EditorMotion, ASheetRisesIntoPlace) {
    for (const int width : {1280, 390}) {
        SCOPED_TRACE(width);
        window.resize(width, 800);
        auto* shell = new EvShell([] {}, [](int) {}, &window);
        shell->resize(window.size());
        shell->show();
        QApplication::processEvents();
        auto* sheet =
            new EvSheet(QStringLiteral("حذف الباركود؟"), {new QLabel(QStringLiteral("نص"))}, [] {});
        shell->setSheet(sheet);
        EXPECT_LT(sheet->rise(), 1.0);
        const int startY = sheet->card()->y();
        EXPECT_TRUE(sheet->card()->graphicsEffect()) << "the card fades in";
        QList<int> ys;
        ASSERT_TRUE(waitUntil([&] {
            ys.append(sheet->card()->y());
            return sheet->rise() == 1.0;
        }));
        const int restY = sheet->card()->y();
        EXPECT_NEAR(startY - restY, 40, 1);
        EXPECT_TRUE(std::is_sorted(ys.rbegin(), ys.rend())) << "it only rises";
        EXPECT_FALSE(sheet->card()->graphicsEffect());
        if (width > 720) {
            EXPECT_EQ(restY, (shell->frame()->height() - sheet->card()->height()) / 2);
        } else {
            EXPECT_EQ(restY + sheet->card()->height(), shell->frame()->height());
        }
        delete shell;
    }
    kit_motion::InstantScope motion;
    auto* shell = new EvShell([] {}, [](int) {}, &window);
    shell->resize(window.size());
    shell->show();
    auto* sheet = new EvSheet(QStringLiteral("عنوان"), {}, [] {});
    shell->setSheet(sheet);
    settleScreen(&window);
    EXPECT_EQ(sheet->rise(), 1.0);
}

// Narrow, the bar under the tabs slides to a new current tab in 220 ms; wide,
// the underline moves with the tab at once, and so does the bar on a resize.
TEST_F(EditorMotion, TheNarrowTabBarSlides) {
    window.resize(390, 800);
    EvTabs tabs([](int) {}, &window);
    tabs.setDialog(false);
    tabs.resize(390, tabs.height());
    tabs.show();
    const QList<EvTab> three = {{.label = QStringLiteral("الأساسي")},
                                {.label = QStringLiteral("التعبئة")},
                                {.label = QStringLiteral("السعر")}};
    tabs.setTabs(three, 0);
    QApplication::processEvents();
    const auto centreOf = [&](int i) { return QRectF(tabs.tab(i)->geometry()).center().x(); };
    EXPECT_EQ(tabs.indicatorCentre(), centreOf(0));

    tabs.setTabs(three, 2);
    EXPECT_EQ(tabs.indicatorCentre(), centreOf(0)) << "it starts where it was";
    QList<qreal> path;
    ASSERT_TRUE(waitUntil([&] {
        path.append(tabs.indicatorCentre());
        return tabs.indicatorCentre() == centreOf(2);
    }));
    EXPECT_GE(path.size(), 2) << "it slides over several frames";
    // Right to left: the third tab lies left of the first.
    EXPECT_TRUE(std::is_sorted(path.rbegin(), path.rend()));

    tabs.resize(300, tabs.height());
    tabs.setTabs(three, 2);
    EXPECT_EQ(tabs.indicatorCentre(), centreOf(2)) << "a new width moves it at once";

    tabs.setDialog(true);
    tabs.setTabs(three, 1);
    tabs.setDialog(false);
    EXPECT_EQ(tabs.indicatorCentre(), centreOf(1));
}

}  // namespace
}  // namespace velora
