// The navigation on screen: the phone bar's long press and arranging, the
// rail editor, the bell's panel, the lists hub, a keyboard-only walk to every
// destination as an owner and as a cashier, and the shell's pictures.

#include "core/database/synced_transaction.h"
#include "data/preferences/rail_preference_providers.h"
#include "features/lists/presentation/lists_page.h"
#include "features/navigation/application/navigation_providers.h"
#include "features/navigation/presentation/screen_registry.h"
#include "features/printing/presentation/hardware_settings_card.h"
#include "features/sell/application/cart_providers.h"
#include "features/shell/application/notification_providers.h"
#include "features/shell/application/reduced_motion.h"
#include "features/shell/presentation/app_shell.h"
#include "features/shell/presentation/background_save.h"
#include "features/shell/presentation/launcher_screen.h"
#include "features/shell/presentation/nav_rail.h"
#include "features/shell/presentation/notification_bell.h"
#include "features/shell/presentation/page_denied.h"
#include "features/shell/presentation/phone_bar.h"
#include "features/shell/presentation/pos_home.h"
#include "features/shell/presentation/rail_editor.h"
#include "kit/controls/hover_button.h"
#include "kit/icon/ic.h"
#include "kit/modal/pos_modal.h"
#include "kit/overlay/floating_message.h"
#include "kit/overlay/overlay_host.h"
#include "kit/text/text_block.h"
#include "kit/theme/tokens.h"
#include "shell_fixture.h"
#include "support/print_to.h"

#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>

namespace velora {
namespace {

using D = Destination;
using testing::cashier;
using testing::owner;

// Each test calls start() before it touches m_container, then hosts a fresh PosHome on that
// container. go() and active() work on the same container, so a destination may be chosen before
// or after home() and the screen still follows it. Widgets are looked up by object name on each
// call, so a pointer taken before a page change should be fetched again.
class NavigationScreens : public testing::ShellFixture {
protected:
    PosHome* home(int width, int height) { return host(new PosHome(*m_container), width, height); }
    ActiveDestination& active() { return m_container->read(activeDestinationProvider); }
    // Selects on the provider itself, with no tap or key, and settles so the new page stands
    // before the next line runs. Tests of taps and keys use it only to reach a starting point,
    // then compare active().state().
    void go(D d) {
        active().select(d);
        settle();
    }
    AppShell* shell() { return find<AppShell>(QStringLiteral("appShell")); }
    PhoneBar* bar() { return find<PhoneBar>(QStringLiteral("phoneBar")); }
    // Reads the row straight from the database rather than through a provider, so a match proves
    // that the save was written and not merely held in memory.
    std::optional<RailList> storedPhoneList() {
        return velora::testing::await(
            m_pool->read([](db::Connection& c) -> std::optional<RailList> {
                const auto value = c.queryOne<QString>(
                    "SELECT value FROM device_state WHERE id = 'rail_keys_m'", {});
                // No row means that nothing has been saved yet, which callers must be able to tell
                // from a saved list.
                if (!value) {
                    return std::nullopt;
                }
                return normaliseRailKeys(*value);
            }));
    }
    // Delivers the event to `w` directly and at once, without hit testing, so `at` is in the
    // widget's own coordinates and may lie outside its box, as it does in a drag.
    static void mouse(QWidget* w, QEvent::Type type, QPoint at) {
        // Qt reports the buttons still down after the event: a release of the left button
        // therefore holds none, while a press or a drag holds the left one.
        const Qt::MouseButtons held =
            type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent e(type, at, w->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    }
};

// The clock is the test's own, so the limit can be checked to the millisecond: 449 leaves the bar
// as it was, and one more makes 450 and starts arranging with the pressed item already lifted.
TEST_F(NavigationScreens, APressHeld450msArrangesAndItsReleaseSelectsNothing) {
    start(owner());
    go(D::customers);
    home(390, 844);
    RailItem* materials = bar()->item(D::materials);
    ASSERT_NE(materials, nullptr);
    const QPoint at = materials->rect().center();
    mouse(materials, QEvent::MouseButtonPress, at);
    m_clock.advance(449);
    settle();
    EXPECT_FALSE(bar()->isEditing());
    m_clock.advance(1);
    settle();
    EXPECT_TRUE(bar()->isEditing());
    EXPECT_EQ(bar()->dragging(), std::optional<D>(D::materials));
    // The press has become a drag, so this release is a drop in place and not a tap: the selection
    // must stay on customers.
    mouse(materials, QEvent::MouseButtonRelease, at);
    settle();
    EXPECT_EQ(active().state(), D::customers);
    EXPECT_FALSE(bar()->dragging().has_value());
    // A drop saves the phone list at once.
    EXPECT_TRUE(velora::testing::waitUntil([&] { return storedPhoneList().has_value(); }));
    // The item was lifted but never moved, so the list that the drop saved equals the default one.
    EXPECT_EQ(storedPhoneList(), std::optional<RailList>(destinations::railItems()));
    ASSERT_NE(bar()->arrangeOverlay(), nullptr);
    snapshot(QStringLiteral("phone-arrange-390x844.png"));
    // Fixed items carry no remove badge; others do.
    EXPECT_EQ(find(QStringLiteral("removeBadge-sell")), nullptr);
    ASSERT_NE(find<HoverButton>(QStringLiteral("removeBadge-damaged")), nullptr);
    find<HoverButton>(QStringLiteral("removeBadge-damaged"))->activate();
    settle();
    // The badge takes the item off the bar at once, while arranging is still on; the stored list
    // is checked only after Done.
    EXPECT_FALSE(bar()->shown().contains(D::damaged));
    find<HoverButton>(QStringLiteral("phoneBarDone"))->activate();
    settle();
    EXPECT_FALSE(bar()->isEditing());
    // The save may land some turns later, so this polls. A missing row falls back to a list that
    // holds `damaged`, which keeps the wait going: only a stored list without it ends the wait.
    EXPECT_TRUE(velora::testing::waitUntil(
        [&] { return !storedPhoneList().value_or(RailList{D::damaged}).contains(D::damaged); }));
}

TEST_F(NavigationScreens, TheLiftedItemGrowsTheStripRisesAndEachMovedItemSlides) {
    start(owner());
    go(D::customers);
    home(390, 844);
    RailItem* receipts = bar()->item(D::receipts);
    ASSERT_NE(receipts, nullptr);
    // Taken before the press, because lifting enlarges the item's geometry and the plain slot is
    // needed for the comparison below.
    const QRect slot = receipts->geometry();
    mouse(receipts, QEvent::MouseButtonPress, receipts->rect().center());
    m_clock.advance(450);
    // Only the pending events are run here. A settle() would carry the strip's entry to its end,
    // and the check that it starts below the overlay would find it already at rest.
    QCoreApplication::processEvents();
    ASSERT_TRUE(bar()->isEditing());
    // The strip enters over 220 ms from below, faded.
    auto* entry = bar()->arrangeOverlay()->findChild<QVariantAnimation*>(
        QStringLiteral("phoneBarStripEntry"));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->duration(), 220);
    auto* strip = bar()->arrangeOverlay()->findChild<QWidget*>(QStringLiteral("phoneBarStrip"));
    ASSERT_NE(strip, nullptr);
    EXPECT_GT(strip->geometry().bottom(), bar()->arrangeOverlay()->height());
    settle();
    // QRect::bottom() is the last row inside the rectangle, so one is added to get the edge: a
    // strip from 700 with height 144 has bottom() 843 and ends flush with an overlay 844 high.
    EXPECT_EQ(strip->geometry().bottom() + 1, bar()->arrangeOverlay()->height());
    // The lifted item is drawn at 1.12 with room around it, so nothing of it
    // or its shadow is cut by its own box.
    EXPECT_DOUBLE_EQ(receipts->scale(), 1.12);
    EXPECT_GT(receipts->bleed(), 0);
    EXPECT_TRUE(receipts->geometry().contains(slot));
    // Dragged over two places: each item that moved slides from its own
    // old place, on its own animation; the others stay still.
    const RailList before = bar()->shown();
    const int at = before.indexOf(D::receipts);
    ASSERT_GE(at, 0);
    ASSERT_LT(at + 2, before.size());
    // The drag crosses two places. With receipts at 3, the items at 4 and 5 step back to 3 and 4
    // and receipts lands on 5, so exactly these two must slide.
    const D next = before[at + 1];
    const D after = before[at + 2];
    const D still = before[0];
    RailItem* target = bar()->item(after);
    // A move event carries a point local to the widget that receives it, and the dragged item goes
    // on receiving them. The target's centre is therefore taken through global coordinates into
    // the space of receipts.
    const QPoint over = receipts->mapFromGlobal(target->mapToGlobal(target->rect().center()));
    mouse(receipts, QEvent::MouseMove, over);
    EXPECT_EQ(bar()->shown().indexOf(D::receipts), at + 2);
    for (const D moved : {next, after}) {
        auto* slide = bar()->item(moved)->findChild<QVariantAnimation*>(QStringLiteral("slide"));
        ASSERT_NE(slide, nullptr) << destinations::name(moved).toStdString();
        EXPECT_EQ(slide->state(), QAbstractAnimation::Running);
    }
    // An item that kept its place has no slide animation at all, so a null child is the proof that
    // it was left alone.
    EXPECT_EQ(bar()->item(still)->findChild<QVariantAnimation*>(QStringLiteral("slide")), nullptr);
    mouse(receipts, QEvent::MouseButtonRelease, over);
    settle();
    EXPECT_DOUBLE_EQ(receipts->scale(), 1.0);
    EXPECT_EQ(receipts->bleed(), 0);
    // A drop ends the drag but not the arranging, which lasts until it is ended here or with the
    // Done button.
    bar()->endEdit();
    settle();
}

TEST_F(NavigationScreens, AShortPressSelectsAndAMoveOfTenScrollsInstead) {
    start(owner());
    home(390, 844);
    go(D::customers);
    RailItem* receipts = bar()->item(D::receipts);
    const QPoint at = receipts->rect().center();
    // Released before 450 ms: a tap.
    mouse(receipts, QEvent::MouseButtonPress, at);
    m_clock.advance(300);
    mouse(receipts, QEvent::MouseButtonRelease, at);
    settle();
    EXPECT_EQ(active().state(), D::receipts);
    // Moving 9 keeps the long press; 10 cancels it.
    for (const auto& [dx, arranges] : {std::pair{9, true}, std::pair{10, false}}) {
        RailItem* item = bar()->item(D::movement);
        mouse(item, QEvent::MouseButtonPress, at);
        mouse(item, QEvent::MouseMove, at + QPoint(dx, 0));
        m_clock.advance(500);
        settle();
        EXPECT_EQ(bar()->isEditing(), arranges) << dx;
        mouse(item, QEvent::MouseButtonRelease, at + QPoint(dx, 0));
        settle();
        // Only the round with 9 gets here in arranging mode. It must be ended, or the round with
        // 10 would find the bar still editing and fail for the wrong reason.
        if (bar()->isEditing()) {
            bar()->endEdit();
            settle();
        }
    }
}

// The default list has eight items and three are added, which fills the bar to its limit of 11.
// With reduced motion the items are marked by an outline and stand unrotated.
TEST_F(NavigationScreens, ElevenItemsFillTheBarAndReducedMotionOutlines) {
    start(owner());
    RailList eleven = destinations::railItems();
    eleven << D::expiry << D::vouchers << D::shortage;
    // Saved and awaited before home() builds the bar, so the list is already in the database when
    // the bar starts to watch it.
    velora::testing::await(m_container->read(phoneRailKeysRepositoryProvider).save(eleven));
    setReducedMotion(true);
    go(D::customers);
    home(390, 844);
    settle();
    // The saved list reaches the bar through its watch, which a loaded
    // machine may deliver after the first turns.
    velora::testing::waitUntil([&] { return bar() && bar()->shown() == eleven; });
    // The wait above only gives the list time to arrive and its result is not used; this line is
    // what fails the test if the list never came.
    ASSERT_EQ(bar()->shown(), eleven);
    RailItem* item = bar()->item(D::vouchers);
    mouse(item, QEvent::MouseButtonPress, item->rect().center());
    m_clock.advance(450);
    settle();
    mouse(item, QEvent::MouseButtonRelease, item->rect().center());
    settle();
    ASSERT_TRUE(bar()->isEditing());
    EXPECT_TRUE(bar()->item(D::sell)->flags().outlined);
    // Both an item that was never touched and the one that was lifted are checked, since either
    // could be left tilted.
    EXPECT_EQ(bar()->item(D::sell)->rotation(), 0);
    EXPECT_EQ(bar()->item(D::vouchers)->rotation(), 0);
    auto* label = find<TextBlock>(QStringLiteral("phoneBarSparesLabel"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("الشريط ممتلئ (11)"));
    auto* spare = find<HoverButton>(QStringLiteral("spareChip-users"));
    ASSERT_NE(spare, nullptr);
    EXPECT_FALSE(spare->isActive());
    // Called past the inactive chip on purpose: the bar itself must refuse a twelfth item, so the
    // size stays at 11.
    bar()->add(D::users);
    EXPECT_EQ(bar()->shown().size(), 11);
    // The setting is made through a free function and not through the container, so the test takes
    // its override back itself.
    setReducedMotion(std::nullopt);
    bar()->endEdit();
    settle();
}

// Opens the editor twice on the same rail: Cancel must leave the eight default items as they were,
// and Save must bring the new one onto the rail.
TEST_F(NavigationScreens, TheRailEditorSavesTheDesktopListOnlyOnSave) {
    start(owner());
    go(D::customers);
    home(1366, 768);
    // An ASSERT leaves only the function it stands in, here the lambda, which must therefore
    // return nothing. The null check on the editor after the first open() is what stops the test
    // itself.
    auto open = [&] {
        ASSERT_TRUE(tabTo(shell()->rail()->editButton()));
        pressEnter();
        settle();
    };
    open();
    auto* editor = find<RailCustomizer>(QStringLiteral("railCustomizer"));
    ASSERT_NE(editor, nullptr);
    EXPECT_FALSE(editor->isPhone());
    editor->toggle(D::expiry);
    editor->toggle(D::sell);  // fixed: ignored
    // Moves the last item up one place, from index 8 to 7. Order changes but not the count: eight
    // defaults plus expiry is 9, as the refused sell adds and removes nothing.
    editor->move(editor->selection().size() - 1, -1);
    const RailList chosen = editor->selection();
    EXPECT_EQ(chosen.size(), 9);
    EXPECT_EQ(find<TextBlock>(QStringLiteral("railOrderCount"))->text(), QStringLiteral("9/11"));
    snapshot(QStringLiteral("rail-editor-1366x768.png"));
    find<HoverButton>(QStringLiteral("railEditorCancel"))->activate();
    settle();
    EXPECT_EQ(shell()->rail()->values().railKeys, destinations::railItems());
    open();
    // Cancel closed the first editor, so the old pointer must not be used again; the second one
    // starts from the saved list, and expiry has to be toggled anew.
    editor = find<RailCustomizer>(QStringLiteral("railCustomizer"));
    editor->toggle(D::expiry);
    find<HoverButton>(QStringLiteral("railEditorSave"))->activate();
    settle();
    EXPECT_TRUE(shell()->rail()->values().railKeys.contains(D::expiry));
    EXPECT_NE(shell()->rail()->item(D::expiry), nullptr);
}

TEST_F(NavigationScreens, AFailedSaveIsToldOnScreen) {
    start(owner());
    go(D::customers);
    home(1366, 768);
    // The table goes only after the screens are up, so they load normally and the save from the
    // editor is the step that meets the missing table.
    velora::testing::await(
        m_pool->write([](db::Connection& c) { c.exec("DROP TABLE device_state"); }));
    shell()->rail()->editButton()->activate();
    settle();
    find<RailCustomizer>(QStringLiteral("railCustomizer"))->toggle(D::expiry);
    find<HoverButton>(QStringLiteral("railEditorSave"))->activate();
    settle();
    settle();
    FloatingMessage* shown = FloatingMessenger::of(m_window.get())->current();
    ASSERT_NE(shown, nullptr);
    // Compared with the text the program itself supplies, so a change of wording does not break
    // the test.
    EXPECT_EQ(shown->options().text, saveFailedText());
}

TEST_F(NavigationScreens, TheBellOpensItsPanelAndATapOutsideClosesIt) {
    start(owner());
    go(D::customers);
    home(1366, 768);
    NotificationBell* bell = shell()->rail()->bell();
    ASSERT_TRUE(tabTo(bell));
    pressEnter();
    ASSERT_TRUE(bell->isOpen());
    QWidget* panel = bell->panel();
    ASSERT_NE(panel, nullptr);
    auto* empty = panel->findChild<QWidget*>(QStringLiteral("notificationPanelEmpty"));
    ASSERT_NE(empty, nullptr);
    // Centred in its own padding, 34 above and below, not on the panel's edge.
    const QRect text(empty->mapTo(panel, QPoint(0, 0)), empty->size());
    EXPECT_GE(panel->height() - text.bottom() - 1, 34);
    // The first 1 turns the inclusive bottom() into an edge, the second is one pixel below the
    // head, and 34 is the padding. A head whose bottom() is 49 puts the text's top at 85.
    EXPECT_EQ(
        panel->findChild<QWidget*>(QStringLiteral("notificationPanelHead"))->geometry().bottom() +
            1 + 1 + 34,
        text.top());
    // With no notifications there is nothing to mark, so the button is not built.
    EXPECT_EQ(panel->findChild<QWidget*>(QStringLiteral("notificationMarkAll")), nullptr);
    EXPECT_EQ(panel->width(), 378);
    // The rail bell's panel stands to its right, its bottom above the bell.
    const QPoint bellTop = bell->mapTo(m_window.get(), QPoint(0, 0));
    EXPECT_EQ(panel->geometry().left(), bellTop.x() + bell->width() + 10);
    snapshot(QStringLiteral("bell-panel-1366x768.png"));
    // The click goes to the panel's parent, in the parent's coordinates, at a point near the far
    // side of the 1366 wide window and away from the panel.
    QTest::mouseClick(panel->parentWidget(), Qt::LeftButton, {}, QPoint(1300, 40));
    settle();
    settle();
    EXPECT_FALSE(bell->isOpen());
}

TEST_F(NavigationScreens, EachGroupHeadShowsItsKindsIconAndACountChip) {
    QList<AppNotification> list;
    for (int i = 0; i < 3; ++i) {
        list.append({QStringLiteral("l%1").arg(i), AppNotificationKind::low,
                     QStringLiteral("مخزون منخفض"), QStringLiteral("بنادول"), QStringLiteral("3")});
    }
    list.append({QStringLiteral("e1"), AppNotificationKind::expired, QStringLiteral("منتهي"),
                 QStringLiteral("أموكسيل"), QStringLiteral("2")});
    // The provider is replaced by a fixed list, so the groups do not depend on any stock in the
    // database.
    start(owner(), true, {appNotificationsProvider.overrideWithValue(list)});
    go(D::customers);
    home(1366, 768);
    NotificationBell* bell = shell()->rail()->bell();
    ASSERT_TRUE(tabTo(bell));
    pressEnter();
    ASSERT_TRUE(bell->isOpen());
    const QList<QWidget*> heads =
        bell->panel()->findChildren<QWidget*>(QStringLiteral("notificationGroup"));
    ASSERT_EQ(heads.size(), 2);
    // The low notes come first in the list, yet the expired group must head the panel: groups
    // follow their kind, not the order of arrival.
    const QStringList counts{QStringLiteral("1"), QStringLiteral("3")};  // expired, then low
    for (int i = 0; i < heads.size(); ++i) {
        EXPECT_NE(heads[i]->findChild<Ic*>(), nullptr);
        auto* chip = heads[i]->findChild<QWidget*>(QStringLiteral("notificationGroupCount"));
        ASSERT_NE(chip, nullptr);
        EXPECT_EQ(chip->accessibleName(), counts[i]);
        EXPECT_GT(chip->width(), 0);
    }
    snapshot(QStringLiteral("bell-panel-groups-1366x768.png"));
}

TEST_F(NavigationScreens, TheBadgeStandsOverTheBellsTopLeftCornerAndWidens) {
    QList<AppNotification> many;
    for (int i = 0; i < 150; ++i) {
        many.append({QStringLiteral("n%1").arg(i), AppNotificationKind::low,
                     QStringLiteral("مخزون منخفض"), QStringLiteral("بنادول"), QStringLiteral("3")});
    }
    start(owner(), true, {appNotificationsProvider.overrideWithValue(many)});
    // In the launcher's header the badge sticks out 5 beyond the bell's corner, while on the rail
    // it sits 2 inside it. The two offsets keep the placements from being swapped.
    const struct {
        bool launcher;
        QPoint offset;  // of the badge from the bell's top-left corner
    } cases[] = {{true, {-5, -5}}, {false, {2, 2}}};
    for (const auto& c : cases) {
        if (c.launcher) {
            m_container->read(atHomeProvider).enterLauncher();
        } else {
            go(D::customers);
        }
        home(1366, 768);
        NotificationBell* bell = c.launcher
                                     ? find<NotificationBell>(QStringLiteral("notificationBell"))
                                     : shell()->rail()->bell();
        ASSERT_NE(bell, nullptr);
        EXPECT_EQ(bell->placement(), c.launcher ? BellPlacement::header : BellPlacement::rail);
        QWidget* badge = bell->badge();
        ASSERT_NE(badge, nullptr);
        const QPoint corner = bell->mapTo(m_window.get(), QPoint(0, 0));
        EXPECT_EQ(badge->mapTo(m_window.get(), QPoint(0, 0)), corner + c.offset);
        EXPECT_GT(badge->width(), 17);  // three digits: wider, not capped
        // Nothing between the badge and the window cuts it.
        for (QWidget* w = badge->parentWidget(); w; w = w->parentWidget()) {
            // Qt clips a child to each of its ancestors, so the badge must fit in all of them up
            // to the window. Were the bell its parent, the offset of -5 would already fail here.
            EXPECT_TRUE(QRect(QPoint(0, 0), w->size())
                            .contains(QRect(badge->mapTo(w, QPoint(0, 0)), badge->size())));
            if (w == m_window.get()) {
                break;
            }
        }
    }
}

TEST_F(NavigationScreens, TheMainTilesShadowHasRoomBeyondTheTile) {
    start(owner());
    for (const int width : {1366, 390}) {
        m_container->read(atHomeProvider).enterLauncher();
        home(width, 844);
        auto* tile = find(QStringLiteral("launcherMainTile"));
        auto* shadow = find(QStringLiteral("launcherMainShadow"));
        ASSERT_NE(tile, nullptr);
        ASSERT_NE(shadow, nullptr);
        // Qt cuts a child at its parent's box, so a shadow inside the tile could not show beyond
        // it.
        EXPECT_FALSE(tile->isAncestorOf(shadow));  // not cut by the tile's box
        // Both rectangles are brought into the coordinates of the shadow's parent before they are
        // compared. mapTo() needs that parent to be an ancestor of the tile.
        const QRect box(tile->mapTo(shadow->parentWidget(), QPoint(0, 0)), tile->size());
        const QRect room = shadow->geometry();
        EXPECT_GE(box.left() - room.left(), 34) << width;
        EXPECT_GE(room.right() - box.right(), 34) << width;
        // The shadow needs 34 on each side checked, and 18 more below: 52 in all under the tile.
        EXPECT_GE(room.bottom() - box.bottom(), 34 + 18) << width;
        // The shadow covers ground outside the tile, where it must let presses through to what
        // lies there.
        EXPECT_TRUE(shadow->testAttribute(Qt::WA_TransparentForMouseEvents));
    }
}

TEST_F(NavigationScreens, ListsHubMutesTheDayCloseForACashierAndRemembersItsOffset) {
    // The offset is kept outside the container and outlives the page, so it is cleared at the
    // start and again once it has been checked.
    ListsPage::resetRememberedOffset();
    start(cashier());
    home(1024, 768);
    go(D::lists);
    auto* endOfDay = find<HoverButton>(QStringLiteral("listsTile-endOfDay"));
    ASSERT_NE(endOfDay, nullptr);
    // Muted is not the same as missing: the day close stays on the hub and still opens with Enter
    // below, while the sales report is not offered to a cashier at all.
    EXPECT_TRUE(endOfDay->property("muted").toBool());
    EXPECT_EQ(find(QStringLiteral("listsTile-salesReport")), nullptr);
    snapshot(QStringLiteral("lists-cashier-1024x768.png"));
    auto* page = qobject_cast<ListsPage*>(shell()->page());
    ASSERT_NE(page, nullptr);
    QScrollBar* scroll = page->scrollArea()->verticalScrollBar();
    // A scroll bar clamps its value to its maximum, so on a page too short to scroll by 40 the
    // later comparison would prove nothing about remembering.
    ASSERT_GT(scroll->maximum(), 40);
    scroll->setValue(40);
    go(D::materials);
    go(D::lists);
    settle();
    page = qobject_cast<ListsPage*>(shell()->page());
    EXPECT_EQ(page->scrollArea()->verticalScrollBar()->value(), 40);
    ListsPage::resetRememberedOffset();
    // The hub was left and opened again, so the tile is looked up on the present page rather than
    // reused from the earlier one.
    endOfDay = find<HoverButton>(QStringLiteral("listsTile-endOfDay"));
    ASSERT_TRUE(tabTo(endOfDay));
    pressEnter();
    EXPECT_EQ(active().state(), D::endOfDay);
}

// Walks the four pinned destinations on the rail first and then the rest through the hub's tiles,
// once for each role, and gathers them in a set that must end up complete.
TEST_F(NavigationScreens, EveryDestinationByKeyboardAsOwnerAndAsCashier) {
    for (const bool asOwner : {true, false}) {
        ListsPage::resetRememberedOffset();
        // The window goes before the container, because its widgets were built on a reference to
        // that container.
        m_window.reset();
        m_container.reset();
        start(asOwner ? owner() : cashier());
        setGate(testing::postingContext());
        // The stored rail holds what the hub never shows.
        velora::testing::await(m_container->read(railKeysRepositoryProvider)
                                   .save({D::sell, D::buy, D::lists, D::permissions}));
        home(1920, 1080);
        go(D::customers);
        QSet<D> reached;
        for (const D d : {D::sell, D::buy, D::lists, D::permissions}) {
            ASSERT_TRUE(tabTo(shell()->rail()->item(d))) << destinations::name(d).toStdString();
            pressEnter();
            // This checks the selection, not the page: permissions becomes the active destination
            // for a cashier too, though the page shown is a denial, as the end of the loop
            // confirms.
            EXPECT_EQ(active().state(), d);
            reached.insert(d);
        }
        for (const D d : destinations::all()) {
            if (reached.contains(d)) {
                continue;
            }
            go(D::lists);
            auto* tile = find<HoverButton>(QStringLiteral("listsTile-") + destinations::name(d));
            const auto needs = destinations::requiredPermission(d);
            if (!tile) {
                // Only what the person may not open is missing from the hub.
                EXPECT_TRUE(!asOwner && needs) << destinations::name(d).toStdString();
                // Goes round the hub, which hides the tile, to show that the page guards itself
                // and names the permission that is missing.
                go(d);  // as from a pinned rail item
                auto* denied = qobject_cast<PageDenied*>(shell()->page());
                ASSERT_NE(denied, nullptr) << destinations::name(d).toStdString();
                EXPECT_EQ(denied->missing(), *needs);
                reached.insert(d);
                continue;
            }
            ASSERT_TRUE(tabTo(tile)) << destinations::name(d).toStdString();
            pressEnter();
            EXPECT_EQ(active().state(), d);
            reached.insert(d);
        }
        // The set ignores repeats, so this size is reached only if each destination was visited.
        EXPECT_EQ(reached.size(), int(kDestinationCount));
        // A cashier's pinned permissions page is denied too.
        go(D::permissions);
        if (asOwner) {
            EXPECT_EQ(qobject_cast<PageDenied*>(shell()->page()), nullptr);
        } else {
            EXPECT_NE(qobject_cast<PageDenied*>(shell()->page()), nullptr);
        }
    }
}

// On a tablet (1024 × 768) the active item stands whole above the rail's
// foot, and its orange mark is drawn inside the rail, beside the item; the
// desktop's mark likewise.
TEST_F(NavigationScreens, TheActiveItemStandsWholeWithItsMarkOnATablet) {
    start(owner(), true);
    setGate(testing::postingContext());
    for (const QSize size : {QSize(1024, 768), QSize(1366, 768)}) {
        SCOPED_TRACE(size.width());
        home(size.width(), size.height());
        go(D::lists);
        auto* rail = find<NavRail>(QStringLiteral("navRail"));
        ASSERT_NE(rail, nullptr);
        RailItem* item = rail->item(D::lists);
        ASSERT_NE(item, nullptr);
        QWidget* viewport = rail->itemScroll()->viewport();
        // Measured against the scroll viewport and not the rail, since an item can lie within the
        // rail's box and still be scrolled partly out of sight.
        const QRect inView(item->mapTo(viewport, QPoint(0, 0)), item->size());
        EXPECT_TRUE(viewport->rect().contains(inView))
            << inView.top() << ".." << inView.bottom() << " of " << viewport->height();

        // The mark: orange pixels between the item's right edge and the rail's.
        const QImage picture = rail->grab().toImage();
        const QPoint itemInRail = item->mapTo(rail, QPoint(0, 0));
        const int y = itemInRail.y() + item->height() / 2;
        int orange = 0;
        // Scans one row of pixels at the item's middle height, from just past its right edge to
        // the rail's. The picture holds the rail alone, so a mark drawn outside it would not be
        // counted.
        for (int x = itemInRail.x() + item->width(); x < rail->width(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            // Each channel may differ by up to 23, which lets softened edge pixels count as
            // orange. The comparison adds 1 for a match and 0 otherwise.
            orange += std::abs(c.red() - T::orange.red()) < 24 &&
                      std::abs(c.green() - T::orange.green()) < 24 &&
                      std::abs(c.blue() - T::orange.blue()) < 24;
        }
        EXPECT_GE(orange, 2) << "the mark is drawn";
        snapshot(
            QStringLiteral("rail-active-lists-%1x%2.png").arg(size.width()).arg(size.height()));
    }
}

TEST_F(NavigationScreens, PicturesOfTheShell) {
    QList<AppNotification> notes;
    for (int i = 0; i < 12; ++i) {
        notes.append({QStringLiteral("n%1").arg(i), AppNotificationKind::low,
                      QStringLiteral("مخزون منخفض"), QStringLiteral("بنادول"),
                      QStringLiteral("3")});
    }
    start(owner(), true, {appNotificationsProvider.overrideWithValue(notes)});
    setGate(testing::postingContext());
    // The cart lives in the container, so these two lines appear on the sell page at each of the
    // four sizes without being added again.
    m_container->read(cartProvider).add({"p1", QStringLiteral("بنادول أدفانس 500 ملغ"), 1500, 2});
    m_container->read(cartProvider).add({"p2", QStringLiteral("فيتامين سي"), 12000, 1});
    const struct {
        int w;
        int h;
    } sizes[] = {{1366, 768}, {1920, 1080}, {1024, 768}, {390, 844}};
    for (const auto& s : sizes) {
        const QString size = QStringLiteral("%1x%2").arg(s.w).arg(s.h);
        // The previous size ended on another page, so the launcher is entered again before the new
        // home is built and pictured.
        m_container->read(atHomeProvider).enterLauncher();
        home(s.w, s.h);
        snapshot(QStringLiteral("launcher-") + size + QStringLiteral(".png"));
        go(D::sell);
        snapshot(QStringLiteral("sell-") + size + QStringLiteral(".png"));
        go(D::lists);
        snapshot(QStringLiteral("lists-") + size + QStringLiteral(".png"));
        // The person block is as tall as its name needs, never cut.
        if (auto* user = find(QStringLiteral("railUser"))) {
            // heightForWidth() gives the height the wrapped name needs at the present width; a
            // smaller box would cut its last line.
            EXPECT_GE(user->height(), user->heightForWidth(user->width())) << size.toStdString();
        }
        go(D::expiry);
        snapshot(QStringLiteral("expiry-") + size + QStringLiteral(".png"));
        // The page shows one section at a time, each of them built: none says
        // it is still to come. The program fills the printer card's section at
        // start-up, as here.
        setSettingsSectionBuilder(QStringLiteral("devices"), [](ProviderContainer& c) -> QWidget* {
            return new HardwareSettingsCard(c);
        });
        go(D::settings);
        auto* about = m_window->findChild<HoverButton*>(QStringLiteral("settingsNav-about"));
        ASSERT_NE(about, nullptr);
        about->activate();
        settle();
        // The search covers hidden children of the window as well, so it also speaks for sections
        // that are built but not showing.
        EXPECT_TRUE(
            m_window->findChildren<QWidget*>(QStringLiteral("settingsPendingNote")).isEmpty())
            << size.toStdString();
        snapshot(QStringLiteral("settings-") + size + QStringLiteral(".png"));
        // Of the four sizes only the 390 wide phone comes in here, where the cart is opened as a
        // sheet over the sell page; the 1024 tablet does not.
        if (s.w <= 900) {
            go(D::sell);
            m_container->read(cartSheetOpenProvider).set(true);
            settle();
            snapshot(QStringLiteral("cart-sheet-") + size + QStringLiteral(".png"));
            m_container->read(cartSheetOpenProvider).set(false);
        }
    }
}

}  // namespace
}  // namespace velora
