/*
 * Exercises the navigation state, the cart, the way back to the launcher and the page shown when a
 * permission is missing. The state tests read and set providers in a fresh ProviderContainer, so
 * nothing carries over from one test to the next. The going-home tests add a shown window: they
 * start the goHome coroutine, answer the dialog it may open, wait for the task to end and then
 * read atHomeProvider. Selecting a destination turns that flag off, so a page is selected first
 * and a later true can only come from goHome.
 */
#include "core/scanner/scan_capture_providers.h"
#include "data/boot/boot_providers.h"
#include "features/navigation/application/navigation_providers.h"
#include "features/navigation/presentation/destination_icon.h"
#include "features/sell/application/cart_providers.h"
#include "features/shell/presentation/go_home.h"
#include "features/shell/presentation/page_denied.h"
#include "kit/modal/pos_modal.h"
#include "kit/modal/pos_modal_button.h"
#include "kit/overlay/overlay_host.h"
#include "kit/overlay/overlay_route.h"
#include "kit/text/text_block.h"
#include "support/screen_fixture.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

namespace velora {
namespace {

using D = Destination;

using testing::saveScreen;
using testing::settleScreen;

// Price comes before quantity: two units at 1500 each. The expected totals below depend on these
// numbers.
const CartLine kPanadol{"p1", QStringLiteral("بنادول"), 1500, 2};
const CartLine kVitamin{"p2", QStringLiteral("فيتامين"), 12000, 1};

TEST(Cart, LinesUnitsAndTotal) {
    ProviderContainer container;
    Cart& cart = container.read(cartProvider);
    EXPECT_TRUE(cart.state().isEmpty());
    cart.add(kPanadol);
    cart.add(kVitamin);
    // The same product again must merge into its line instead of adding a third: the quantity
    // becomes 2 + 2 = 4, the units 4 + 1 = 5, and the total 6000 + 12000 = 18000.
    cart.add(kPanadol);
    EXPECT_EQ(cart.state().lineCount(), 2);
    EXPECT_EQ(cart.state().units(), 5);
    EXPECT_EQ(cart.state().lines[0].qty, 4);
    EXPECT_EQ(container.read(cartTotalsProvider).totalIqd, 4 * 1500 + 12000);
    cart.clear();
    EXPECT_EQ(container.read(cartTotalsProvider).totalIqd, 0);
}

TEST(NavigationState, StartsFromTheBootedLauncherPreference) {
    // The preference is inverted on its way to the state: skip = true starts outside the launcher,
    // skip = false starts in it. The other defaults must be the same in both cases.
    for (const bool skip : {false, true}) {
        ProviderContainer container({bootHomeSkipProvider.overrideWithValue(skip)});
        EXPECT_EQ(container.read(atHomeProvider).state(), !skip);
        EXPECT_EQ(container.read(activeDestinationProvider).state(), D::sell);
        EXPECT_FALSE(container.read(cartSheetOpenProvider).state());
        EXPECT_EQ(container.read(productViewModeProvider).state(), ProductView::grid);
    }
    EXPECT_EQ(toString(ProductView::list), "ProductView.list");
}

TEST(NavigationState, IconsFollowTheDestinations) {
    EXPECT_EQ(destinationIcon(D::sell), PosIcon::sell);
    EXPECT_EQ(destinationIcon(D::lists), PosIcon::menu);
    EXPECT_EQ(destinationIcon(D::stockValue), PosIcon::wallet);
    EXPECT_EQ(destinationIcon(D::stocktake), PosIcon::list);
    EXPECT_EQ(destinationIcon(D::quarantine), PosIcon::warn);
    EXPECT_EQ(destinationIcon(D::settings), PosIcon::settings);
}

// The capture flag and the latest probe start empty with each container and
// keep what they were last given.
TEST(ScanCaptureState, StartsEmptyAndKeepsTheLatest) {
    ProviderContainer container;
    EXPECT_FALSE(container.read(scanCaptureProvider).state());
    EXPECT_EQ(container.read(lastWedgeProbeProvider).state(), std::nullopt);
    const WedgeProbe probe{"629", false, {}, WedgeVerdict::buffering, 3, {}};
    container.read(lastWedgeProbeProvider).set(probe);
    container.read(scanCaptureProvider).set(true);
    EXPECT_EQ(container.read(lastWedgeProbeProvider).state(), probe);
    EXPECT_TRUE(container.read(scanCaptureProvider).state());
    // A second container, made while the first still holds its probe, shows that the value lives
    // in the container and not in a global.
    ProviderContainer next;
    EXPECT_EQ(next.read(lastWedgeProbeProvider).state(), std::nullopt);
}

TEST(NavigationState, SelectingLeavesTheLauncherEvenForTheActivePage) {
    ProviderContainer container;
    ASSERT_TRUE(container.read(atHomeProvider).state());
    // Sell is already the active destination, so the state of activeDestinationProvider does not
    // change here. Leaving the launcher must therefore be a step of select() itself, not a
    // reaction to a changed destination.
    container.read(activeDestinationProvider).select(D::sell);
    EXPECT_FALSE(container.read(atHomeProvider).state());
    container.read(activeDestinationProvider).select(D::kits);
    EXPECT_EQ(container.read(activeDestinationProvider).state(), D::kits);
}

// Runs goHome against a shown window and a container of its own. The task is kept in a member
// because goHome stays suspended while its dialog waits for an answer.
class GoHomeTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_window.resize(1100, 760);
        m_window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_window));
        // A new container starts in the launcher; selecting a page leaves it, so that going home
        // has something to change.
        m_container.read(activeDestinationProvider).select(D::sell);
    }

    bool atHome() { return m_container.read(atHomeProvider).state(); }
    // Starts goHome; returns the dialog it opened, if any.
    PosModal* startGoHome() {
        // The coroutine receives pointers to the window and the container. Both are declared
        // before m_task and are therefore destroyed after it.
        m_task.emplace(goHome(&m_window, &m_container));
        settleScreen(&m_window);
        // A null result means that goHome did not ask.
        return m_window.findChild<PosModal*>(QStringLiteral("leaveToHome"));
    }
    // Waits out the exit transition and the rest of goHome.
    void finish() {
        settleScreen(&m_window);
        // An answered dialog does not mean goHome is done; its last steps, such as setting the
        // home flag, may still follow. Checking atHome() before the task is ready could see the
        // old value.
        velora::testing::waitUntil([&] { return !m_task || m_task->isReady(); });
        settleScreen(&m_window);
    }

    // Declared first, so it is in force before the window is built and until after it is gone.
    kit_motion::InstantScope m_motion;
    QWidget m_window;
    ProviderContainer m_container;
    std::optional<QCoro::Task<>> m_task;
};

TEST_F(GoHomeTest, AnEmptyCartOrAnotherPageGoesHomeWithoutAsking) {
    EXPECT_EQ(startGoHome(), nullptr);
    EXPECT_TRUE(atHome());

    m_container.read(cartProvider).add(kPanadol);
    // The cart now holds a line, but the active page is not the sell page, so no question is due.
    // This selection also leaves the launcher that the first half entered.
    m_container.read(activeDestinationProvider).select(D::receipts);
    EXPECT_EQ(startGoHome(), nullptr);
    EXPECT_TRUE(atHome());
}

TEST_F(GoHomeTest, AnUnfinishedBillAsksAndStaysUnlessConfirmed) {
    Cart& cart = m_container.read(cartProvider);
    cart.add(kPanadol);
    cart.add(kVitamin);
    // A thousand units bring the count to 2 + 1 + 1000 = 1003, which makes the subtitle show its
    // thousands separator, while the lines stay at 3.
    cart.add({"p3", QStringLiteral("شراب"), 500, 1000});

    PosModal* dialog = startGoHome();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->title(), "الفاتورة غير مكتملة");
    EXPECT_EQ(dialog->options().subtitle, "1,003 وحدة · 3 مادة في السلة");
    QTest::mouseClick(dialog->findChild<PosModalButton*>(QStringLiteral("leaveToHomeStay")),
                      Qt::LeftButton);
    finish();
    EXPECT_FALSE(atHome());

    dialog = startGoHome();
    ASSERT_NE(dialog, nullptr);
    // Dismissing the overlay without choosing a button must count as staying.
    OverlayHost::of(&m_window)->top()->dismiss();
    finish();
    EXPECT_FALSE(atHome());

    // A copy, not a reference, so that the comparison at the end can reveal a change made by
    // leaving.
    const CartState before = cart.state();
    dialog = startGoHome();
    ASSERT_NE(dialog, nullptr);
    QTest::mouseClick(dialog->findChild<PosModalButton*>(QStringLiteral("leaveToHomeLeave")),
                      Qt::LeftButton);
    finish();
    EXPECT_TRUE(atHome());
    EXPECT_EQ(m_container.read(activeDestinationProvider).state(), D::sell);

    // Coming back to the sell page finds the same bill: confirming leaves the page without
    // clearing the cart.
    m_container.read(activeDestinationProvider).select(D::sell);
    EXPECT_FALSE(atHome());
    EXPECT_EQ(cart.state(), before);
}

TEST(PageDenied, NamesThePageAndTheMissingPermission) {
    kit_motion::InstantScope motion;
    QWidget window;
    window.resize(1100, 620);
    auto* page = new PageDenied(D::profits, Permission::viewLedger, &window);
    // The page is sized by hand here and again after the window is resized below, since no layout
    // in this test does it.
    page->resize(window.size());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    settleScreen(&window);
    auto text = [&](const char* name) {
        // A missing block gives an empty string, so the comparison fails with a readable message
        // instead of dereferencing null.
        auto* block = page->findChild<TextBlock*>(QString::fromLatin1(name));
        return block ? block->text() : QString();
    };
    EXPECT_EQ(text("pageDeniedTitle"), "الأرباح");
    EXPECT_EQ(text("pageDeniedMessage"), "هذه الشاشة تحتاج صلاحية «" +
                                             permissions::label(Permission::viewLedger) +
                                             "»، وهي غير ممنوحة لك.");
    EXPECT_EQ(text("pageDeniedHint"), "يمنحها صاحب الصيدلية من صفحة المستخدمون.");
    const QWidget* column = page->findChild<QWidget*>(QStringLiteral("pageDeniedColumn"));
    ASSERT_NE(column, nullptr);
    // The text column keeps to 420 pixels although the page is 1100 wide.
    EXPECT_LE(column->width(), 420);

    saveScreen(&window, QStringLiteral("shell"), QStringLiteral("page-denied.png"));
    window.resize(420, 760);
    page->resize(window.size());
    saveScreen(&window, QStringLiteral("shell"), QStringLiteral("page-denied-phone.png"));
}

}  // namespace
}  // namespace velora
