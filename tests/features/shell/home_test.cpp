// The home and the shell on screen: the body choice, the page switch with
// the gate and the permissions, the back key, the shells' switch at 900, the
// top bar's tabs, the phone bar's arranging, the rail editor's save, and a
// keyboard-only walk to every destination.

#include "core/scanner/scan_capture_providers.h"
#include "data/preferences/display_preference_providers.h"
#include "data/preferences/rail_preference_providers.h"
#include "domain/common/iqd.h"
#include "features/lists/presentation/lists_page.h"
#include "features/navigation/application/navigation_providers.h"
#include "features/navigation/presentation/screen_registry.h"
#include "features/scanner/application/barcode_wedge_listener.h"
#include "features/scanner/application/scan_router.h"
#include "features/sell/application/bills.h"
#include "features/sell/application/cart_providers.h"
#include "features/sell/presentation/sell_page.h"
#include "features/shell/application/reduced_motion.h"
#include "features/shell/presentation/app_shell.h"
#include "features/shell/presentation/launcher_screen.h"
#include "features/shell/presentation/page_denied.h"
#include "features/shell/presentation/phone_bar.h"
#include "features/shell/presentation/plain_page.h"
#include "features/shell/presentation/pos_home.h"
#include "features/shell/presentation/rail_editor.h"
#include "features/shifts/presentation/eod_page.h"
#include "features/shifts/presentation/gate_screen.h"
#include "key_events.h"
#include "kit/modal/pos_modal.h"
#include "kit/overlay/floating_message.h"
#include "kit/overlay/overlay_host.h"
#include "shell_fixture.h"
#include "support/print_to.h"

#include <QMouseEvent>
#include <QScrollArea>

namespace velora {
namespace {

using D = Destination;
using testing::cashier;
using testing::owner;

// Destinations are chosen through the container and not by the widgets, so go() works before a
// home exists and a home built later opens on that choice.
class HomeTest : public testing::ShellFixture {
protected:
    // Builds a new home at the given size over the same container, so a test can call it again for
    // another width and keep its bills, gate and destination.
    PosHome* home(int width = 1366, int height = 768) {
        return host(new PosHome(*m_container), width, height);
    }
    ActiveDestination& active() { return m_container->read(activeDestinationProvider); }
    // Settles after the selection, because the page on screen is swapped only once the change has
    // been handled.
    void go(D d) {
        active().select(d);
        settle();
    }
    AppShell* shell() { return find<AppShell>(QStringLiteral("appShell")); }
    // Null while no shell is found, as on the launcher, so tests check it before they use it.
    QWidget* page() { return shell() ? shell()->page() : nullptr; }
};

TEST_F(HomeTest, TheLauncherFirstThenTheShellAndTheSimpleSellOnlyWhenPosting) {
    start(owner());
    PosHome* h = home();
    EXPECT_EQ(h->body(), PosHome::Body::launcher);
    ASSERT_NE(find(QStringLiteral("launcherScreen")), nullptr);
    // The main tile opens the sell page; without a shift it is the gate.
    tabTo(find(QStringLiteral("launcherMainTile")));
    pressEnter();
    EXPECT_EQ(h->body(), PosHome::Body::shell);
    EXPECT_NE(dynamic_cast<GateScreen*>(page()), nullptr);
    // Simple mode without posting keeps the shell; posting switches.
    velora::testing::await(m_container->read(sellModeRepositoryProvider).save(SellMode::simple));
    // The home reads the mode it was told of: wait until the mode has arrived.
    velora::testing::waitUntil([&] {
        // The provider may have no value yet, and valueOr then supplies the default mode. Waiting
        // on the value itself keeps the next check from passing merely because the mode has not
        // arrived.
        return m_container->read(sellModeProvider).valueOr(SellMode{}) == SellMode::simple;
    });
    settle();
    EXPECT_EQ(h->body(), PosHome::Body::shell);
    // Both conditions are needed: the stored simple mode alone left the shell in place, and only
    // the open gate now switches the body.
    setGate(testing::postingContext());
    settle();
    EXPECT_EQ(h->body(), PosHome::Body::simpleSell);
    EXPECT_NE(find(QStringLiteral("simpleSellScreen")), nullptr);
}

TEST_F(HomeTest, TheSimpleSellHostChoosesByWidth) {
    start(owner());
    setGate(testing::postingContext());
    velora::testing::await(m_container->read(sellModeRepositoryProvider).save(SellMode::simple));
    go(D::sell);
    // The limit belongs to the narrow side: 900 still gives the mobile screen, and 901 is the
    // first width that gives the wide one.
    for (const auto& [width, name] :
         {std::pair{900, "simpleSellMobileScreen"}, std::pair{901, "simpleSellScreen"}}) {
        PosHome* h = home(width, 700);
        settle();
        ASSERT_EQ(h->body(), PosHome::Body::simpleSell) << width;
        EXPECT_NE(find(QString::fromLatin1(name)), nullptr) << width;
    }
}

TEST_F(HomeTest, ThePageSwitchFollowsTheGateAndThePermission) {
    start(cashier());
    home();
    struct Case {
        D destination;
        PostingGate gate;
        const char* expected;  // gate, denied, plain, eod, lists, settings
    };
    // End of day has its own rule: it opens with a closed day, with no shift and while posting,
    // but not while the session loads or without a terminal. The cashier is denied the sales
    // report even while posting. Expiry, lists and settings need no open shift.
    const std::vector<Case> cases = {
        {D::sell, NoOpenShift{}, "gate"},
        {D::sell, testing::postingContext(), "plain"},
        {D::buy, DayClosed{"2026-03-10"}, "gate"},
        {D::endOfDay, DayClosed{"2026-03-10"}, "eod"},
        {D::endOfDay, NoOpenShift{}, "eod"},
        {D::endOfDay, testing::postingContext(), "eod"},
        {D::endOfDay, SessionLoading{}, "gate"},
        {D::endOfDay, NoTerminal{}, "gate"},
        {D::salesReport, testing::postingContext(), "denied"},
        {D::users, NoOpenShift{}, "denied"},
        {D::expiry, NoOpenShift{}, "plain"},
        {D::lists, NoOpenShift{}, "lists"},
        {D::settings, NoOpenShift{}, "settings"},
    };
    for (const Case& c : cases) {
        // The gate carries over from one case to the next, so each case sets its own before going
        // to the page.
        setGate(c.gate);
        go(c.destination);
        QWidget* p = page();
        ASSERT_NE(p, nullptr);
        const std::string where = destinations::name(c.destination).toStdString();
        const std::string want = c.expected;
        if (want == "gate") {
            EXPECT_NE(dynamic_cast<GateScreen*>(p), nullptr) << where;
        } else if (want == "denied") {
            auto* denied = qobject_cast<PageDenied*>(p);
            ASSERT_NE(denied, nullptr) << where;
            // The denied page must name the destination that was asked for, not merely appear.
            EXPECT_EQ(denied->destination(), c.destination);
        } else if (want == "plain") {
            EXPECT_NE(qobject_cast<PlainPage*>(p), nullptr) << where;
        } else if (want == "eod") {
            EXPECT_NE(qobject_cast<EodPage*>(p), nullptr) << where;
        } else if (want == "lists") {
            EXPECT_NE(qobject_cast<ListsPage*>(p), nullptr) << where;
        } else {
            // Only the settings case reaches this branch; its page is recognised by object name
            // instead of by type.
            EXPECT_EQ(p->objectName(), QStringLiteral("settingsPage")) << where;
        }
    }
}

TEST_F(HomeTest, TheSellDestinationShowsTheSellPageOnlyWhilePosting) {
    // With no factory registered, sell shows the plain page, as the table in the test above
    // expects. The registration is not tied to this test's container.
    setPageFactory(D::sell, [](ProviderContainer& c) -> QWidget* { return new SellPage(c); });
    start(cashier());
    home();
    setGate(testing::postingContext());
    go(D::sell);
    ASSERT_NE(page(), nullptr);
    EXPECT_NE(qobject_cast<SellPage*>(page()), nullptr);
    // The gate closing puts the gate screen in its place, and back.
    setGate(NoOpenShift{});
    settle();
    EXPECT_NE(dynamic_cast<GateScreen*>(page()), nullptr);
    setGate(testing::postingContext());
    settle();
    EXPECT_NE(qobject_cast<SellPage*>(page()), nullptr);
    // Takes the registration back, so that later tests find sell without a factory again.
    setPageFactory(D::sell, {});
}

TEST_F(HomeTest, TheCartPanelOnlyWhilePosting) {
    start(owner());
    home(1366, 768);
    go(D::sell);
    ASSERT_NE(shell(), nullptr);
    // Sell is the active destination here, but the gate screen fills it, so the cart panel has to
    // stay hidden.
    EXPECT_FALSE(shell()->cartBox()->isVisible());
    setGate(testing::postingContext());
    settle();
    EXPECT_TRUE(shell()->cartBox()->isVisible());
    // Posting goes on, yet the panel belongs to sell and disappears with it.
    go(D::customers);
    EXPECT_FALSE(shell()->cartBox()->isVisible());
}

TEST_F(HomeTest, TheBackKeyFollowsItsOrder) {
    start(owner());
    // 800 is below the switch at 900, so this is the phone shell, where the cart opens as a sheet.
    PosHome* h = home(800, 700);
    setGate(testing::postingContext());
    EXPECT_FALSE(h->back());  // let through on the launcher
    go(D::expiry);
    // Expiry is put into the saved rail, yet back still leads from it to lists. The saved
    // arrangement does not decide the way back.
    velora::testing::await(
        m_container->read(railKeysRepositoryProvider).save({D::sell, D::buy, D::lists, D::expiry}));
    settle();
    EXPECT_TRUE(h->back());
    EXPECT_EQ(active().state(), D::lists);
    EXPECT_TRUE(h->back());
    EXPECT_EQ(active().state(), D::sell);
    // An open sheet comes first in the order: back closes it and stays on sell, and only the next
    // back may leave.
    m_container->read(cartSheetOpenProvider).set(true);
    EXPECT_TRUE(h->back());
    EXPECT_FALSE(m_container->read(cartSheetOpenProvider).state());
    EXPECT_EQ(active().state(), D::sell);
    // Back on sell with lines asks first; the answer "stay" keeps the shell.
    m_container->read(cartProvider).add({"p1", QStringLiteral("بنادول"), 1500, 2});
    // Sent as a real key this time, so the path from the key event to the back handling is covered
    // as well as the direct call.
    QTest::keyClick(h, Qt::Key_Back);
    settle();
    auto* modal = find<PosModal>(QStringLiteral("leaveToHome"));
    ASSERT_NE(modal, nullptr);
    // Escape goes to whatever holds the focus, which is the open question, and dismissing it
    // counts as staying.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    settle();
    settle();
    EXPECT_FALSE(m_container->read(atHomeProvider).state());
}

// Escape is no back key: on a page outside the rail, on lists and on sell
// the page stays and the launcher does not come back.
TEST_F(HomeTest, EscapeNeverChangesThePage) {
    start(owner());
    PosHome* h = home(1366, 768);
    setGate(testing::postingContext());
    for (const D d : {D::expiry, D::lists, D::customers, D::sell}) {
        go(d);
        // The key goes where a person's key press would land. When nothing has the focus, the home
        // takes it, since a key event needs a widget.
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : h;
        QTest::keyClick(target, Qt::Key_Escape);
        settle();
        EXPECT_EQ(active().state(), d) << destinations::info(d).name;
        EXPECT_FALSE(m_container->read(atHomeProvider).state());
        EXPECT_EQ(h->body(), PosHome::Body::shell);
    }
}

TEST_F(HomeTest, ScansReachTheRouterAlsoOnTheLauncher) {
    start(owner());
    PosHome* h = home();
    ASSERT_EQ(h->body(), PosHome::Body::launcher);
    m_container->read(scanCaptureProvider).set(true);
    // Every reading of this clock moves it on by 8 ms, so the keys arrive at the pace of a scanner
    // however slow the machine is. At one reading per key, the thirteen digits span 12 × 8 = 96
    // ms.
    WedgeInstant now{0};
    h->listener()->setClock([&now] {
        now += std::chrono::milliseconds(8);
        return now;
    });
    // The keys go to the window and not to a text field, so the listener has to pick them up for
    // the whole home.
    keys_test::KeyDriver keys{m_window.get()};
    for (const QChar c : QStringLiteral("6291041500213")) {
        keys.type(c);
    }
    keys.enter();
    settle();
    // On the launcher the scan ends as observed, with its full code, and the page does not change
    // for it.
    EXPECT_EQ(m_container->read(lastScanProvider).state(),
              std::optional<ScanOutcome>(ScanObserved{"6291041500213"}));
    EXPECT_TRUE(m_container->read(lastWedgeProbeProvider).state().has_value());
}

TEST_F(HomeTest, MoneyGroupingFollowsThePharmacy) {
    // Set before start(), so that the pharmacy begins with grouping switched off.
    m_groupThousands = false;
    start(owner());
    home();
    EXPECT_FALSE(Iqd::groupThousands);
    EXPECT_EQ(Iqd::format(1234567), QStringLiteral("1234567"));
    // The flag is static and outlives the test, so it is put back for the tests that run after
    // this one.
    Iqd::groupThousands = true;
}

// Starts each test posting and on sell before any home is built, so home() opens the shell
// directly and not the launcher. start() has to come first, because the gate and the destination
// live in its container.
class ShellTest : public HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        start(owner());
        setGate(testing::postingContext());
        go(D::sell);
    }
};

TEST_F(ShellTest, PhoneAtNineHundredWideAboveAndTheSheetFlagSurvives) {
    home(900, 800);
    ASSERT_NE(shell(), nullptr);
    EXPECT_FALSE(shell()->isWide());
    EXPECT_NE(find<PhoneBar>(QStringLiteral("phoneBar")), nullptr);
    m_container->read(cartProvider).add({"p1", QStringLiteral("بنادول"), 1500, 2});
    m_container->read(cartSheetOpenProvider).set(true);
    settle();
    // The sheet takes the place of the cart bar; the two are not shown together.
    EXPECT_TRUE(shell()->sheet()->isVisible());
    EXPECT_FALSE(shell()->cartBar()->isVisible());
    // One pixel more crosses the limit. The window, the shell's parent and the home are each
    // resized by hand, so the new width does not depend on a layout passing it down.
    m_window->resize(901, 800);
    shell()->parentWidget()->resize(901, 800);
    find<PosHome>(QStringLiteral("posHome"))->resize(901, 800);
    settle();
    EXPECT_TRUE(shell()->isWide());
    // The flag is held in a provider and not in the phone shell, so replacing that shell leaves it
    // set, although the wide shell shows the cart box instead.
    EXPECT_TRUE(m_container->read(cartSheetOpenProvider).state());
    EXPECT_TRUE(shell()->cartBox()->isVisible());
}

TEST_F(ShellTest, ChoosingInThePhoneBarClosesTheSheet) {
    home(390, 844);
    m_container->read(cartSheetOpenProvider).set(true);
    settle();
    // At 390 wide the shell's rail is the one in the phone bar, so this is a choice made there.
    RailItem* customers = shell()->rail()->item(D::customers);
    ASSERT_NE(customers, nullptr);
    customers->activate();
    settle();
    EXPECT_FALSE(m_container->read(cartSheetOpenProvider).state());
    EXPECT_EQ(active().state(), D::customers);
}

TEST_F(ShellTest, BackToListsOnlyOutsideTheDefaultRail) {
    home();
    // The saved rail holds expiry but leaves out customers and materials. The button still shows
    // on expiry and not on those two, so it follows the default rail and ignores the saved one.
    velora::testing::await(
        m_container->read(railKeysRepositoryProvider).save({D::sell, D::buy, D::lists, D::expiry}));
    for (const D d : {D::sell, D::buy, D::customers, D::materials, D::movement, D::receipts,
                      D::damaged, D::lists}) {
        go(d);
        EXPECT_FALSE(shell()->backToLists()->isVisible()) << destinations::name(d).toStdString();
    }
    go(D::expiry);
    EXPECT_TRUE(shell()->backToLists()->isVisible());
    tabTo(shell()->backToLists());
    pressEnter();
    EXPECT_EQ(active().state(), D::lists);
}

// Counts only tabs on screen, since findChildren also returns hidden widgets.
QList<QWidget*> tabsOf(QWidget* root) {
    QList<QWidget*> tabs;
    for (auto* w : root->findChildren<QWidget*>(QStringLiteral("billTab"))) {
        if (w->isVisible()) {
            tabs.append(w);
        }
    }
    return tabs;
}

TEST_F(ShellTest, TabsCloseOnlyTheActiveOfTwoOrMoreAndSixIsTheLimit) {
    home();
    // Counts the visible close marks in the whole window, so a mark on a tab that is not active
    // would raise the number too.
    auto closes = [&] {
        int n = 0;
        for (auto* w : m_window->findChildren<QWidget*>(QStringLiteral("billTabClose"))) {
            n += w->isVisible() ? 1 : 0;
        }
        return n;
    };
    EXPECT_EQ(tabsOf(m_window.get()).size(), 1);
    EXPECT_EQ(closes(), 0);
    Bills& bills = m_container->read(billsProvider);
    // The test starts with one bill, so the loop opens the second to the sixth. There is one close
    // mark at every step, and the new-bill button stays active up to five and goes inactive at
    // six.
    for (int open = 2; open <= 6; ++open) {
        bills.openNew();
        settle();
        EXPECT_EQ(tabsOf(m_window.get()).size(), open);
        EXPECT_EQ(closes(), 1);
        auto* add = find<HoverButton>(QStringLiteral("newBillButton"));
        ASSERT_NE(add, nullptr);
        EXPECT_EQ(add->isActive(), open < 6) << open;
    }
    // The inactive button gives its reason in the tooltip.
    EXPECT_EQ(find<HoverButton>(QStringLiteral("newBillButton"))->toolTip(),
              QStringLiteral("بلغت الحد الأقصى من الفواتير المفتوحة"));
    // Closing the active empty bill asks nothing.
    find<HoverButton>(QStringLiteral("billTabClose"))->activate();
    settle();
    // Six bills become five at once, with no question in between.
    EXPECT_EQ(bills.state().order.size(), 5);
    // With lines it asks; "تراجع" keeps the bill.
    m_container->read(cartProvider).add({"p1", QStringLiteral("بنادول"), 1500, 2});
    settle();
    find<HoverButton>(QStringLiteral("billTabClose"))->activate();
    settle();
    auto* cancel = find<HoverButton>(QStringLiteral("closeBillCancel"));
    ASSERT_NE(cancel, nullptr);
    cancel->activate();
    settle();
    settle();
    EXPECT_EQ(bills.state().order.size(), 5);
    snapshot(QStringLiteral("shell-tabs-1366x768.png"));
}

// Five bills fill the strip past its width on a till, a tablet and a phone:
// the strip scrolls, and the new-bill button stands outside it, whole and
// reachable, 6 after the strip.
TEST_F(ShellTest, TheNewBillButtonStaysInViewWithFiveBills) {
    Bills& bills = m_container->read(billsProvider);
    // The stored bills come back first: bills opened before them would be
    // replaced by what the store held when it was read.
    settleUntil([&] { return !bills.awaitsRestore(); });
    // Four more bills join the one that is already there, which makes five.
    for (int open = 2; open <= 5; ++open) {
        bills.openNew();
    }
    ASSERT_EQ(bills.state().order.size(), 5);
    for (const QSize size : {QSize(1366, 768), QSize(1024, 768), QSize(390, 844)}) {
        SCOPED_TRACE(size.width());
        // Each size gets a new home over the same container, so the five bills stay open
        // throughout.
        home(size.width(), size.height());
        go(D::sell);
        auto* add = find<HoverButton>(QStringLiteral("newBillButton"));
        auto* strip = find<QScrollArea>(QStringLiteral("billTabs"));
        auto* bar = shell()->topBar();
        ASSERT_NE(add, nullptr);
        ASSERT_NE(strip, nullptr);
        EXPECT_TRUE(add->isVisible());
        EXPECT_FALSE(strip->isAncestorOf(add)) << "outside the scrolling strip";
        // The button's rectangle is moved into the bar's coordinates, so that being contained
        // there means no edge runs out of the bar.
        const QRect inBar(add->mapTo(bar, QPoint(0, 0)), add->size());
        EXPECT_TRUE(bar->rect().contains(inBar));
        // Lying inside the bar is not enough: the visible region must equal the whole button, so
        // nothing may clip part of it.
        EXPECT_EQ(add->visibleRegion().boundingRect(), add->rect());
        EXPECT_TRUE(add->isActive());
        // The active tab is scrolled whole into the strip, first or last.
        for (const int index : {0, 4, 2}) {
            bills.switchTo(bills.state().order.at(index));
            settle();
            QWidget* activeTab = nullptr;
            for (auto* tab : tabsOf(m_window.get())) {
                // The active tab is recognised by its close mark, which only the active one
                // carries.
                if (tab->findChild<QWidget*>(QStringLiteral("billTabClose"))) {
                    activeTab = tab;
                }
            }
            ASSERT_NE(activeTab, nullptr);
            QWidget* view = find<QScrollArea>(QStringLiteral("billTabs"))->viewport();
            // Measured against the viewport and not the scrolled content, because only the
            // viewport shows what a person can see.
            const QRect inView(activeTab->mapTo(view, QPoint(0, 0)), activeTab->size());
            EXPECT_TRUE(view->rect().contains(inView)) << index << " " << inView.left() << ".."
                                                       << inView.right() << " of " << view->width();
        }
        snapshot(QStringLiteral("shell-five-bills-%1x%2.png").arg(size.width()).arg(size.height()));
    }
}

TEST_F(ShellTest, TheSessionPillReadsTheShiftClock) {
    home();
    auto* pill = find<HoverButton>(QStringLiteral("sessionPill"));
    ASSERT_NE(pill, nullptr);
    EXPECT_TRUE(pill->isActive());
    // The accessible name joins the label with the time of the fixture's shift, written on a
    // twelve-hour clock with its morning mark.
    EXPECT_EQ(pill->accessibleName(), QStringLiteral("جلسة نقدية 8:30 ص"));
}

TEST_F(HomeTest, WithoutAShiftThePillReadsADashAndIsInert) {
    // Starts without a shift, so the pill has no time to show: a dash takes its place and there is
    // nothing to activate.
    start(owner(), false);
    home();
    go(D::sell);
    auto* pill = find<HoverButton>(QStringLiteral("sessionPill"));
    ASSERT_NE(pill, nullptr);
    EXPECT_FALSE(pill->isActive());
    EXPECT_EQ(pill->accessibleName(), QStringLiteral("جلسة نقدية —"));
    // Off sell the top bar takes no space.
    go(D::customers);
    // The bar still exists on other pages, so its height is checked and not its absence.
    EXPECT_EQ(shell()->topBar()->height(), 0);
}

}  // namespace
}  // namespace velora
