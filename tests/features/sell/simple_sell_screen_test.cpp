// The simple sell screen on screen: a whole cash sale from the keyboard into
// the database, closing a tab of a bill with lines only after the question,
// and pictures at the widths where its rows and footer change and at 125 %.

#include "features/sell/presentation/simple_sell_screen.h"
#include "checkout_fixture.h"
#include "core/providers/state_holder_provider.h"
#include "data/catalogue/catalogue_providers.h"
#include "features/sell/application/simple_sell_view.h"
#include "features/sell/presentation/dispense_toast.h"
#include "kit/catalogue/unit_switch.h"
#include "kit/controls/kit_motion.h"
#include "kit/input/formatted_line_edit.h"
#include "kit/layout/display_scaler.h"
#include "kit/layout/pos_layout_scope.h"
#include "kit/overlay/floating_message.h"
#include "kit/overlay/overlay_host.h"
#include "kit/text/text_block.h"
#include "kit/theme/colour_roles.h"
#include "kit/theme/display_scale.h"
#include "support/print_to.h"
#include "support/screen_fixture.h"

#include <QApplication>
#include <QMainWindow>
#include <QTest>

#include <gtest/gtest.h>

namespace velora {
namespace {

// Drives a real SimpleSellScreen in a window with key and mouse events, then reads the outcome
// from the cart, the open bills, the database and widgets found by object name. SetUp prepares the
// rights, the clock and a small catalogue; each test then calls open() before it touches the
// screen. Widgets can be rebuilt after a change, so tests let the screen settle and look parts up
// again instead of keeping old pointers. Waits that depend on time pass when a test advances the
// fixture's clock.
CatalogueItem simpleScreenItem(const char* id, const char* name, std::int64_t price,
                               std::int64_t qty) {
    CatalogueItem item;
    item.id = QString::fromLatin1(id);
    item.name = QString::fromUtf8(name);
    item.defaultPriceIqd = price;
    item.qtyOnHand = qty;
    item.lowStockUnits = 5;
    item.stockLevel = stock_level::of(qty, 5);
    return item;
}

// The tests pick items by position, so the order matters: 0 is a plain item, 1 the boxed
// prescription item and 2 one out of stock. The boxed item's 45 units make one box of 30, one
// strip of 10 and 5 loose.
CatalogueList simpleScreenCatalogue() {
    CatalogueItem boxed = simpleScreenItem("p", "Augmentin 1g", 1000, 45);
    boxed.unitsPerPack = 30;
    boxed.unitsPerStrip = 10;
    boxed.requiresPrescription = true;
    boxed.nearestExpiry = QDate(2026, 4, 20);
    return CatalogueList({simpleScreenItem("q", "Panadol Extra", 1250, 100), boxed,
                          simpleScreenItem("z", "Zinnat 250", 3000, 0)});
}

class SimpleSellScreenTest : public checkout_test::CheckoutFixture {
protected:
    // Extends the base fixture's list instead of replacing it, so the base setup keeps its own
    // overrides.
    std::vector<ProviderOverride> overrides() override {
        auto list = CheckoutFixture::overrides();
        list.push_back(checkout_test::handedCatalogue());
        return list;
    }
    // Instant motion and the hand-driven clock are in place before the base setup runs; the till
    // and the catalogue come after it, since they work on what it builds. The discount right is
    // added to the manager's because some tests set a line discount.
    void SetUp() override {
        kit_motion::setInstant(true);
        FloatingMessenger::setClock(&m_clock);
        CheckoutFixture::SetUp();
        PermissionSet rights = checkout_test::managerRights();
        rights.insert(Permission::applyDiscount);
        atTill(QStringLiteral("u1"), rights);
        handCatalogue(simpleScreenCatalogue());
    }
    // The window goes first, while the container its screen was built on still exists. The
    // messenger's clock, the motion switch and the display percent are global: they are put back
    // so that no later test meets a pointer to a dead clock or a 125 % scale.
    void TearDown() override {
        m_window.reset();
        CheckoutFixture::TearDown();
        FloatingMessenger::setClock(nullptr);
        kit_motion::setInstant(false);
        DisplayScale::setPercent(100);
    }
    // Builds the window, scaler, scope and screen from the outside in; each parent owns its child,
    // so only the window needs deleting. Calling it again replaces the earlier window and leaves
    // m_screen on the new one. The window is activated so that widgets can take the keyboard
    // focus, and the wait for the restored bills keeps a test from acting on a bill that is still
    // loading.
    void open(int width, int height = 800, int scale = 100) {
        m_window = std::make_unique<QMainWindow>();
        m_window->setLayoutDirection(Qt::RightToLeft);
        auto* scaler = new DisplayScaler(scale);
        auto* scope = new PosLayoutScope;
        m_screen = new SimpleSellScreen(*m_container);
        scope->setChild(m_screen);
        scaler->setChild(scope);
        m_window->setCentralWidget(scaler);
        m_window->resize(width, height);
        m_window->show();
        m_window->activateWindow();
        settleUntil([&] { return m_screen->view()->sources().bills.restored; });
        settle();
    }
    void settle() { testing::settleScreen(m_window.get()); }
    // The part shown under that name (a rebuilt part's predecessor waits
    // hidden for its deletion).
    template <typename W = QWidget>
    W* part(const QString& name) const {
        const QList<W*> found = m_window->findChildren<W*>(name);
        for (W* w : found) {
            if (w->isVisible())
                return w;
        }
        // Falls back to a hidden match, so a non-null result does not prove the part is on screen;
        // check isVisible() for that. Null means no widget has that name at all, which makes
        // EXPECT_FALSE(part(...)) stricter than a test for hidden.
        return found.isEmpty() ? nullptr : found.first();
    }
    QWidget* focused() const { return QApplication::focusWidget(); }
    // Presses Tab until the named part has the focus, and returns false if the rounds run out. The
    // name is compared before each press, so a part that already has the focus costs no key. The
    // focus is read anew each round because settling may replace the widget that held it.
    bool tabTo(const QString& name) {
        for (int i = 0; i < 80; ++i) {
            if (focused() && focused()->objectName() == name)
                return true;
            QTest::keyClick(focused() ? focused() : m_window.get(), Qt::Key_Tab);
            settle();
        }
        return false;
    }
    // Sends the key to whatever has the focus, so something must have it. It settles before
    // returning, and the caller can check the result at once.
    void key(Qt::Key k) {
        QTest::keyClick(focused(), k);
        settle();
    }
    void snap(const QString& file) {
        testing::saveScreen(m_window.get(), QStringLiteral("sell"), file);
    }

    std::unique_ptr<QMainWindow> m_window;
    // Not owned: it belongs to m_window's widget tree and dies with that window.
    SimpleSellScreen* m_screen = nullptr;
};

// Follows one bill from the search to its stored invoice without a mouse. Each step relies on the
// focus the one before it left, so the steps cannot be reordered.
TEST_F(SimpleSellScreenTest, AWholeCashSaleFromTheKeyboard) {
    open(1366, 800);
    // The focus arrives through the event loop after the window is shown, so it is waited for and
    // not read straight away.
    ASSERT_TRUE(testing::waitUntil([&] { return m_screen->searchEdit()->hasFocus(); }));

    // Search, Enter adds the first result, clears the search and keeps the focus.
    testing::typeInto(focused(), QStringLiteral("pana"));
    settle();
    ASSERT_TRUE(part(QStringLiteral("simpleSellResult_q")));
    key(Qt::Key_Return);
    ASSERT_EQ(cart().state().lineCount(), 1);
    EXPECT_EQ(cart().state().lines.at(0).productId, QStringLiteral("q"));
    EXPECT_EQ(m_screen->searchEdit()->text(), QString());
    EXPECT_TRUE(m_screen->searchEdit()->hasFocus());
    EXPECT_TRUE(part(QStringLiteral("simpleSellFindEmpty"))->isVisible());

    // Enter with no result neither adds nor clears.
    testing::typeInto(focused(), QStringLiteral("qqq"));
    settle();
    EXPECT_TRUE(part(QStringLiteral("simpleSellNoResults"))->isVisible());
    key(Qt::Key_Return);
    // The quantity is still 1: had Enter reused the earlier result, it would be 2.
    EXPECT_EQ(cart().state().lines.at(0).qty, 1);
    EXPECT_EQ(m_screen->searchEdit()->text(), QStringLiteral("qqq"));
    ASSERT_TRUE(tabTo(QStringLiteral("simpleSellSearchClear")));
    key(Qt::Key_Space);
    EXPECT_EQ(m_screen->searchEdit()->text(), QString());
    EXPECT_TRUE(m_screen->searchEdit()->hasFocus());

    // The quantity by the step key, the payment kind, then the create button.
    ASSERT_TRUE(tabTo(QStringLiteral("simpleSellPlus_q")));
    key(Qt::Key_Space);
    // The first press changes the line, and its row may be rebuilt. The second press goes to the
    // focused widget, so it must wait until the plus key has the focus again.
    ASSERT_TRUE(testing::waitUntil([&] {
        return focused() && focused()->objectName() == QStringLiteral("simpleSellPlus_q");
    }));
    key(Qt::Key_Space);
    // One from the search and two from the plus key make 3, and 3 * 1,250 gives the total of 3,750
    // checked below.
    ASSERT_EQ(cart().state().lines.at(0).qty, 3);
    ASSERT_TRUE(tabTo(QStringLiteral("simpleSellPayCredit")));
    key(Qt::Key_Space);
    EXPECT_EQ(cart().state().paymentKind, PaymentKind::credit);
    // Credit without a customer has to say that one is needed; going back to cash lets the sale go
    // through.
    EXPECT_EQ(part<TextBlock>(QStringLiteral("simpleSellPartyText"))->text(),
              QStringLiteral("البيع بالآجل يحتاج عميلاً"));
    ASSERT_TRUE(tabTo(QStringLiteral("simpleSellPayCash")));
    key(Qt::Key_Space);
    EXPECT_EQ(cart().state().paymentKind, PaymentKind::cash);
    EXPECT_EQ(part<TextBlock>(QStringLiteral("simpleSellTotal"))->text(),
              QStringLiteral("3,750 د.ع"));
    snap(QStringLiteral("simple-sale-before-create.png"));

    ASSERT_TRUE(tabTo(QStringLiteral("simpleSellCreate")));
    // The id is taken before the sale, because the cart is emptied by it and the query below needs
    // to find this very bill.
    const QString billId = cart().state().id;
    key(Qt::Key_Return);
    // The sale is posted asynchronously; the emptied cart is the sign that the database can be
    // queried.
    ASSERT_TRUE(testing::waitUntil([&] { return cart().state().isEmpty(); }));
    EXPECT_EQ(count("SELECT count(*) FROM invoices WHERE id = ? AND total_iqd = 3750 AND "
                    "payment_method = 'cash'",
                    {billId}),
              1);
    settle();
    EXPECT_TRUE(part(QStringLiteral("simpleSellBlank"))->isVisible());
    snap(QStringLiteral("simple-sale-posted.png"));
}

TEST_F(SimpleSellScreenTest, ALineSoldBelowItsCostShowsItsLossInRed) {
    open(1366);
    const CatalogueList items = simpleScreenCatalogue();
    // Panadol costs 100 a piece: sold at 1,250 it gains, at 50 it loses.
    cart().addItem(items.at(0), std::nullopt, 1);
    m_clock.advance(300);  // the unit cost is read once the bill is still
    // Settles and looks the text up on each call, so a check after a change never reads a block
    // from a row that has been replaced.
    const auto profit = [&] {
        settle();
        return part<TextBlock>(QStringLiteral("simpleSellLineProfit"));
    };
    // Until the cost is known there is no profit to compare, so the test waits for the cost text
    // and not just for the line.
    ASSERT_TRUE(testing::waitUntil([&] {
        return m_screen->view()->state().lines.size() == 1 &&
               m_screen->view()->state().lines.at(0).costText.has_value();
    }));
    ASSERT_NE(profit(), nullptr);
    // 1,250 less the cost of 100 is 1,150. U+2066 and U+2069 isolate the number, so its sign and
    // digits keep their left-to-right order inside the Arabic text.
    EXPECT_EQ(profit()->text(), QStringLiteral("ربح \u20661,150\u2069"));
    EXPECT_EQ(profit()->style().color, Roles::ok.base);

    // A discount of 1,200 leaves 50 of the price, and 50 less 100 is -50, shown with the true
    // minus U+2212.
    cart().setLineDiscount(QStringLiteral("q"), 1200);
    m_clock.advance(300);
    ASSERT_TRUE(testing::waitUntil(
        [&] { return m_screen->view()->state().lines.at(0).profitTone == Tone::danger; }));
    EXPECT_EQ(profit()->text(), QStringLiteral("ربح \u2066\u221250\u2069"));
    EXPECT_EQ(profit()->style().color, Roles::danger.base);
    snap(QStringLiteral("simple-loss-1366.png"));
}

TEST_F(SimpleSellScreenTest, ClosingATabAsksWhenItsBillHasLines) {
    open(1366, 800);
    cart().addItem(simpleScreenItem("q", "Panadol Extra", 1250, 100));
    bills().openNew();  // the second tab is active and empty
    settle();
    ASSERT_EQ(bills().state().order.size(), 2);
    struct Case {
        const char* button;
        int openAfter;
    };
    // Cancel must come first: it leaves both bills open, so the same close control is still there
    // for the confirm case.
    for (const Case c : {Case{"closeBillCancel", 2}, Case{"closeBillConfirm", 1}}) {
        part(QStringLiteral("simpleSellTabClose_1"))->setFocus();
        key(Qt::Key_Space);
        ASSERT_TRUE(testing::waitUntil([&] { return part(QStringLiteral("confirmCloseBill")); }))
            << c.button;
        // Nothing is lost while the question stands.
        EXPECT_EQ(bills().state().order.size(), 2);
        snap(QStringLiteral("simple-close-question.png"));
        part(QString::fromLatin1(c.button))->setFocus();
        key(Qt::Key_Space);
        // part() also returns hidden widgets, so this waits until the dialog is really deleted and
        // not merely hidden. Otherwise the next round could find the old one.
        ASSERT_TRUE(testing::waitUntil([&] { return !part(QStringLiteral("confirmCloseBill")); }));
        EXPECT_EQ(bills().state().order.size(), c.openAfter) << c.button;
    }
    // A single bill has no close control; an empty bill closes at once.
    EXPECT_FALSE(part(QStringLiteral("simpleSellTabClose_1")));
    // A second bill brings the close controls back. Neither bill has lines now, so closing must
    // not raise the question.
    bills().openNew();
    settle();
    part(QStringLiteral("simpleSellTabClose_1"))->setFocus();
    key(Qt::Key_Space);
    EXPECT_FALSE(part(QStringLiteral("confirmCloseBill")));
    EXPECT_EQ(bills().state().order.size(), 1);
}

// A line's level is changed by keyboard alone: Enter opens the switch's
// menu on the current level, Up and Enter pick the box, and the focus stays
// on the line's switch.
TEST_F(SimpleSellScreenTest, ALinesLevelIsPickedByKeyboard) {
    open(1366, 800);
    cart().addItem(simpleScreenCatalogue().at(1), PackLevel::strip);
    settle();
    ASSERT_TRUE(tabTo(QStringLiteral("simpleSellUnit_p")));
    // This pointer serves only until the level changes. After that the switch is checked by its
    // object name, since the row may have been rebuilt.
    auto* unit = part<UnitSwitch>(QStringLiteral("simpleSellUnit_p"));
    key(Qt::Key_Return);
    ASSERT_TRUE(unit->isMenuOpen());
    EXPECT_TRUE(unit->menu()->hasFocus());
    snap(QStringLiteral("simple-level-menu.png"));
    // The menu opens on the strip, the line's present level, and the box is the entry above it.
    key(Qt::Key_Up);
    key(Qt::Key_Return);
    EXPECT_EQ(cart().state().lineOf(QStringLiteral("p"))->level, PackLevel::box);
    ASSERT_TRUE(focused());
    EXPECT_EQ(focused()->objectName(), QStringLiteral("simpleSellUnit_p"));
    // Escape closes the menu and leaves the level as it was.
    key(Qt::Key_Space);
    // Moves the highlight off the box first; without that, Escape and Enter would leave the same
    // level and the check would prove nothing.
    key(Qt::Key_Down);
    key(Qt::Key_Escape);
    EXPECT_EQ(cart().state().lineOf(QStringLiteral("p"))->level, PackLevel::box);
    EXPECT_EQ(focused()->objectName(), QStringLiteral("simpleSellUnit_p"));
}

// Six bills overflow a narrow strip: dragging it moves the tabs with the
// pointer, and the release that ends a drag switches no bill.
TEST_F(SimpleSellScreenTest, TheBillStripIsDraggedSidewaysWithoutSwitchingBills) {
    open(390, 844);
    // With the bill already open this makes six. The last one opened is active, so tab 3 is not,
    // and a drag taken for a tap would show.
    for (int i = 0; i < 5; ++i)
        bills().openNew();
    settle();
    const QString active = bills().state().activeId;
    QWidget* tab = part(QStringLiteral("simpleSellTab_3"));
    ASSERT_TRUE(tab);
    // Counts the drags that moved the strip. It may already rest at one end, so only one of the
    // two directions has to move it.
    int moved = 0;
    for (const int dx : {120, -120}) {
        const int before = tab->mapToGlobal(QPoint(0, 0)).x();
        const QPoint from = tab->rect().center();
        // The pointer moves on the screen; the tab under it moves too.
        const QPoint screenFrom = tab->mapToGlobal(from);
        // Turns a fixed screen position into the tab's present coordinates. The tab travels with
        // the pointer, so plain local coordinates would add its own movement to the drag.
        const auto at = [&](int x) { return tab->mapFromGlobal(screenFrom + QPoint(x, 0)); };
        QTest::mousePress(tab, Qt::LeftButton, {}, from);
        // Moves in four steps of 30 pixels, 30 to 120, so the strip sees a drag growing and not a
        // single jump.
        for (int step = 1; step <= 4; ++step)
            QTest::mouseMove(tab, at(dx * step / 4));
        QTest::mouseRelease(tab, Qt::LeftButton, {}, at(dx));
        settle();
        tab = part(QStringLiteral("simpleSellTab_3"));
        // A positive product means the tab went the way of the pointer, and zero that it stayed
        // put. Two pixels are allowed over the drag's length.
        const int shift = tab->mapToGlobal(QPoint(0, 0)).x() - before;
        // The tabs follow the pointer, as far as the strip goes that way.
        EXPECT_TRUE(shift * dx >= 0 && std::abs(shift) <= std::abs(dx) + 2)
            << dx << " moved " << shift;
        moved += shift != 0;
        EXPECT_EQ(bills().state().activeId, active) << "a drag is not a tap";
    }
    EXPECT_GE(moved, 1);
    // A plain tap still switches.
    QTest::mouseClick(tab, Qt::LeftButton);
    settle();
    EXPECT_NE(bills().state().activeId, active);
}

// The dispense reminder rests below the search field, not over it, and a
// snack bar (here the posted sale's) keeps off the total and the checkout
// button, at each width.
TEST_F(SimpleSellScreenTest, ToastsLeaveTheSearchTheTotalAndTheButtonInSight) {
    for (const int width : {1366, 900}) {
        SCOPED_TRACE(width);
        open(width, 768);
        // The boxed item needs a prescription, and adding it raises the dispense reminder.
        cart().addItem(simpleScreenCatalogue().at(1), PackLevel::strip);
        settle();
        auto* toast = part(QStringLiteral("dispenseToast"));
        ASSERT_TRUE(toast && toast->isVisible());
        auto* search = part(QStringLiteral("simpleSellSearch"));
        const int searchBottom = search->mapTo(m_window.get(), QPoint(0, search->height())).y();
        // The pill itself, inside its shadow's room.
        const int pillTop = toast->mapTo(m_window.get(), QPoint(0, dpi(14))).y();
        EXPECT_GE(pillTop, searchBottom) << "the toast covers the search field";

        // The message is shown directly, with a typed text, so its place can be checked without
        // posting a sale.
        FloatingMessageOptions options;
        options.text = QStringLiteral("تم البيع · INV-T1-000001 · 2,000 د.ع");
        options.width = 340;
        FloatingMessage* bar = FloatingMessenger::of(m_screen)->show(options);
        settle();
        // Both rectangles are taken in window coordinates; in their own parents' coordinates the
        // overlap test would mean nothing.
        const QRect at(bar->mapTo(m_window.get(), QPoint(0, 0)), bar->size());
        auto* footer = part(QStringLiteral("simpleSellFooter"));
        ASSERT_TRUE(footer);
        EXPECT_FALSE(
            at.intersects(QRect(footer->mapTo(m_window.get(), QPoint(0, 0)), footer->size())))
            << "the snack bar covers the total and the checkout button";
        EXPECT_GE(at.top(), 0);
        snap(QStringLiteral("simple-toasts-%1.png").arg(width));
        // SetUp does not run again between the widths. The message, the reminder and the line are
        // cleared here, so that adding the item at the next width raises a fresh reminder over an
        // empty bill.
        FloatingMessenger::of(m_screen)->clear();
        m_clock.advance(DispenseToast::kShowMs);
        cart().clear();
        settle();
    }
}

struct SimplePicture {
    int width;
    int scale;
    bool compact;
    bool paymentOwnRow;
};

// The base is already a GoogleTest fixture, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class SimpleSellPictures : public SimpleSellScreenTest,
                           public ::testing::WithParamInterface<SimplePicture> {};

TEST_P(SimpleSellPictures, LinesFooterAndResults) {
    const SimplePicture c = GetParam();
    open(c.width, 800, c.scale);
    const CatalogueList items = simpleScreenCatalogue();
    cart().addItem(items.at(0), std::nullopt, 3);
    cart().addItem(items.at(1), PackLevel::box);
    // The boxed item is added at two levels, yet the wait below expects two lines in all, one per
    // product.
    cart().addItem(items.at(1), PackLevel::strip, 2);
    // 500 off 3 * 1,250 = 3,750 is 13.3 %, which the price label must show as 13 %.
    cart().setLineDiscount(QStringLiteral("q"), 500);
    cart().setCustomer(QStringLiteral("c1"), QStringLiteral("سعاد الحسيني"));
    // Opening a second bill and going back puts two tabs in the picture while the bill with the
    // lines stays active.
    bills().openNew();
    bills().switchTo(bills().state().order.at(0));
    m_clock.advance(300);  // the allocation preview waits for a still bill
    m_screen->searchEdit()->setFocus();
    testing::typeInto(m_screen->searchEdit(), QStringLiteral("a"));
    settle();
    ASSERT_TRUE(testing::waitUntil([&] {
        return m_screen->view()->state().lines.size() == 2 &&
               m_screen->view()->state().lines.at(0).costText.has_value();
    }));
    // The dispense reminder of the prescription product would hide the header.
    m_clock.advance(DispenseToast::kShowMs);
    settle();

    // 1250 and 1366 are reference widths for the compact and the wide row. The expected sizes come
    // from the same function the view offers, so this checks which set the screen picks, and dpi()
    // carries it to the display scale.
    const SimpleRowMetrics metrics = simple_sell_view::rowMetrics(c.compact ? 1250 : 1366);
    EXPECT_EQ(part(QStringLiteral("simpleSellQty_q"))->width(), dpi(metrics.chipWidth));
    EXPECT_EQ(part(QStringLiteral("simpleSellLineTotalColumn"))->width(), dpi(metrics.totalWidth));
    EXPECT_EQ(part(QStringLiteral("simpleSellPayment"))->property("ownRow").toBool(),
              c.paymentOwnRow);
    EXPECT_EQ(part<TextBlock>(QStringLiteral("simpleSellQty_qLabel"))->text(),
              QStringLiteral("العدد"));
    EXPECT_EQ(part<TextBlock>(QStringLiteral("simpleSellPrice_qLabel"))->text(),
              QStringLiteral("خصم 13%"));
    snap(QStringLiteral("simple-%1-%2.png").arg(c.width).arg(c.scale));
}

// The two switches are separate: payment takes its own row from 1300 down, while the rows are
// compact at 1250. At 125 %, 1366 pixels leave about 1,093 unscaled ones, so that case expects
// both.
INSTANTIATE_TEST_SUITE_P(
    Widths, SimpleSellPictures,
    ::testing::Values(SimplePicture{1366, 100, false, false},
                      SimplePicture{1301, 100, false, false}, SimplePicture{1300, 100, false, true},
                      SimplePicture{1250, 100, true, true}, SimplePicture{1366, 125, true, true}),
    [](const auto& info) {
        // The scale is part of the name because 1366 occurs twice, and test names must be unique.
        return std::to_string(info.param.width) + "at" + std::to_string(info.param.scale);
    });

}  // namespace
}  // namespace velora
