// The cart panel on screen: a whole cash sale by keyboard (the product found
// and put on the bill from the sell page's search), the clear button's
// question, the customer row, the banner's icon, the tender written back,
// the phone's row of paid-now chips, the newest line brought into view, and
// pictures of the panel with lines, the below-cost banner and the tender pad
// at the widths the shell gives it.

#include "checkout_fixture.h"
#include "core/providers/state_holder_provider.h"
#include "data/catalogue/catalogue_providers.h"
#include "data/preferences/display_preference_providers.h"
#include "features/sell/presentation/cart_panel.h"
#include "features/sell/presentation/product_grid.h"
#include "features/sell/presentation/sell_filter_bar.h"
#include "features/sell/presentation/sell_page.h"
#include "kit/controls/kit_motion.h"
#include "kit/input/formatted_line_edit.h"
#include "kit/layout/display_scaler.h"
#include "kit/layout/pos_layout_scope.h"
#include "kit/overlay/floating_message.h"
#include "kit/overlay/overlay_host.h"
#include "kit/page/page_chip.h"
#include "kit/theme/display_scale.h"
#include "support/print_to.h"
#include "support/screen_fixture.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMainWindow>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace velora {
namespace {

using checkout_test::pieceItem;
using checkout_test::pieceLine;

// SetUp shows a bare panel in a 352 by 760 window; besideThePage and panelIn swap in another
// window with a fresh panel on the same container, so the bill, the tender and the rights carry
// over from one panel to the next. Widgets are looked up by object name in whichever window
// m_window holds at the moment, so a pointer got from part() is dead after either helper runs.
class CartPanelScreenTest : public checkout_test::CheckoutFixture {
protected:
    // Adds to the base list rather than replacing it, since the checkout fixture's own overrides
    // are still needed. The tender pad is forced on so that the tests don't hang on a display
    // preference.
    std::vector<ProviderOverride> overrides() override {
        auto list = CheckoutFixture::overrides();
        list.push_back(showTenderPadProvider.overrideWithValue(true));
        list.push_back(checkout_test::handedCatalogue());
        return list;
    }
    // The panel beside the sell page, as the shell places it on a wide
    // window, inside a layout scope of the whole window.
    SellPage* besideThePage(int width, int height) {
        // The name is what the search for "zinn" has to match, and the id is what ends up in
        // button names such as cartPanelPlus_q. The catalogue is handed over before the page is
        // built.
        CatalogueItem zinnat = pieceItem(QStringLiteral("q"), 1250);
        zinnat.name = QStringLiteral("Zinnat 250");
        zinnat.qtyOnHand = 100;
        handCatalogue(CatalogueList({zinnat}));
        // Replacing the window deletes the one before it together with its panel, so m_panel
        // points at nothing valid until it is set again below.
        m_window = std::make_unique<QMainWindow>();
        m_window->setLayoutDirection(Qt::RightToLeft);
        auto* scope = new PosLayoutScope;
        auto* row = new QWidget;
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        auto* page = new SellPage(*m_container);
        // The stretch gives the page whatever width the panel's fixed 404 leaves.
        h->addWidget(page, 1);
        m_panel = new CartPanel(*m_container);
        m_panel->setFixedWidth(404);
        h->addWidget(m_panel);
        scope->setChild(row);
        m_window->setCentralWidget(scope);
        m_window->resize(width, height);
        m_window->show();
        // Without an active window QApplication::focusWidget() is null, and the keyboard helpers
        // below would have nothing to send their keys to.
        m_window->activateWindow();
        testing::settleScreen(m_window.get());
        return page;
    }
    // The panel alone in a scope `scopeWidth` wide (the shell's layout), at
    // `scale` percent; the panel `panelWidth` wide at its edge.
    void panelIn(int scopeWidth, int panelWidth, int height, int scale = 100) {
        m_window = std::make_unique<QMainWindow>();
        m_window->setLayoutDirection(Qt::RightToLeft);
        auto* scaler = new DisplayScaler(scale);
        auto* scope = new PosLayoutScope;
        auto* row = new QWidget;
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        // The stretch takes the spare width and pushes the panel to the row's far edge; with
        // panelWidth equal to scopeWidth, as in the 390 picture, it shrinks to nothing.
        h->addStretch(1);
        m_panel = new CartPanel(*m_container);
        m_panel->setFixedWidth(panelWidth);
        h->addWidget(m_panel);
        scope->setChild(row);
        scaler->setChild(scope);
        m_window->setCentralWidget(scaler);
        // The window grows with the scale so that the scope inside keeps its unscaled width: 1366
        // by 820 at 125 percent makes a window of 1707 by 1025, the half pixel being dropped by
        // the integer division.
        m_window->resize(scopeWidth * scale / 100, height * scale / 100);
        m_window->show();
        m_window->activateWindow();
        testing::settleScreen(m_window.get());
    }
    // Instant motion and the messenger's clock are set before the container or a widget exists,
    // and the till is signed in before the panel is built, so the first layout already has its
    // rights.
    void SetUp() override {
        kit_motion::setInstant(true);
        FloatingMessenger::setClock(&m_clock);
        CheckoutFixture::SetUp();
        atTill(QStringLiteral("u1"), checkout_test::managerRights());
        m_window = std::make_unique<QMainWindow>();
        m_window->setLayoutDirection(Qt::RightToLeft);
        m_panel = new CartPanel(*m_container);
        m_window->setCentralWidget(m_panel);
        m_window->resize(352, 760);
        m_window->show();
        m_window->activateWindow();
        testing::settleScreen(m_window.get());
    }
    // The window goes first because its panel was built on the container the base class looks
    // after. The clock, the motion switch and the scale are static state that outlives the
    // fixture: a messenger left with &m_clock would point into a destroyed object, and the 125
    // percent picture could leak its scale into the next test.
    void TearDown() override {
        m_window.reset();
        CheckoutFixture::TearDown();
        FloatingMessenger::setClock(nullptr);
        kit_motion::setInstant(false);
        DisplayScale::setPercent(100);
    }
    template <typename W = QWidget>
    W* part(const QString& name) const {
        // Searches the whole tree and gives null when the name is missing or the widget is not a
        // W. Hidden widgets are found too, so a non-null result proves existence, not visibility.
        return m_window->findChild<W*>(name);
    }
    // Tabs from the focus until `name` has it; false when the chain never
    // reaches it.
    bool tabTo(const QString& name) {
        // A tab chain runs in a circle, so the count is what ends the search for a name that isn't
        // on it. The check comes before the key press: a widget that already has the focus is
        // accepted without a Tab.
        for (int i = 0; i < 60; ++i) {
            QWidget* at = QApplication::focusWidget();
            if (at && at->objectName() == name)
                return true;
            // With no focus yet the key goes to the window, which lets the chain start.
            QTest::keyClick(at ? at : m_window.get(), Qt::Key_Tab);
            testing::drainEvents();
        }
        return false;
    }
    // Something must hold the focus, as the widget is passed on unchecked. Draining the events
    // lets the key's effects land before the next step reads them.
    void key(Qt::Key k) {
        QTest::keyClick(QApplication::focusWidget(), k);
        testing::drainEvents();
    }

    // Owns the panel and everything else on screen through Qt's parent chain.
    std::unique_ptr<QMainWindow> m_window;
    // Not owned; valid only while the window it was placed in is the one in m_window.
    CartPanel* m_panel = nullptr;
};

TEST_F(CartPanelScreenTest, ACashSaleByKeyboardAlone) {
    cart().addItem(pieceItem(QStringLiteral("q"), 1250));
    testing::settleScreen(m_window.get());
    // Gives the chain a known starting point; from here on the sale uses keys alone.
    part(QStringLiteral("cartPanelCustomer"))->setFocus();
    ASSERT_TRUE(tabTo(QStringLiteral("cartPanelPlus_q")));
    key(Qt::Key_Space);
    key(Qt::Key_Space);
    ASSERT_EQ(cart().state().lines.at(0).qty, 3);
    // The count changed twice while the button had the focus. Had the panel rebuilt the line with
    // a new button, the focus would be lost and the second Space would have missed.
    EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("cartPanelPlus_q"));

    ASSERT_TRUE(tabTo(QStringLiteral("cartPanelTenderField")));
    // Arabic-Indic digits go in, and the field must show the same amount in Latin digits with a
    // thousands separator.
    testing::typeInto(QApplication::focusWidget(), QStringLiteral("٥٠٠٠"));
    testing::settleScreen(m_window.get());
    EXPECT_EQ(part<QLineEdit>(QStringLiteral("cartPanelTenderField"))->text(),
              QStringLiteral("5,000"));
    ASSERT_TRUE(part(QStringLiteral("cartPanelChange")));
    testing::saveScreen(m_window.get(), QStringLiteral("sell"),
                        QStringLiteral("cart-panel-tender.png"));

    ASSERT_TRUE(tabTo(QStringLiteral("cartPanelCreate")));
    // Read before Return, because the cart is emptied by the sale and the invoice is looked up by
    // this id. Its total is 3 pieces at 1,250, so 3,750.
    const QString billId = cart().state().id;
    key(Qt::Key_Return);
    ASSERT_TRUE(testing::waitUntil([&] { return cart().state().isEmpty(); }));
    EXPECT_EQ(count("SELECT count(*) FROM invoices WHERE id = ? AND total_iqd = 3750", {billId}),
              1);
    testing::settleScreen(m_window.get());
    EXPECT_TRUE(part(QStringLiteral("cartPanelEmpty")));
    // The tender part stays in the tree on an empty bill and is merely hidden, unlike the empty
    // notice, which is checked by its presence.
    EXPECT_FALSE(part(QStringLiteral("cartPanelTender"))->isVisible());
}

// The product is found and put on the bill from the keyboard too: typed into
// the sell page's search, reached by Tab and taken with Enter.
TEST_F(CartPanelScreenTest, ASaleFromTheSearchToThePostedBillByKeyboard) {
    SellPage* page = besideThePage(1366, 768);
    // Typing starts only once the grid takes taps, so that Enter further down has a product to act
    // on.
    ASSERT_TRUE(testing::waitUntil([&] { return page->view()->state().acceptsTaps; }));
    page->filterBar()->searchField()->edit()->setFocus();
    testing::typeInto(QApplication::focusWidget(), QStringLiteral("zinn"));
    testing::settleScreen(m_window.get());
    // Either outcome will do: the Tab walk finds the name, or the grid itself reports the focus.
    ASSERT_TRUE(tabTo(QStringLiteral("productGrid")) || page->grid()->hasFocus());
    key(Qt::Key_Return);
    ASSERT_EQ(cart().state().lineCount(), 1);
    EXPECT_EQ(cart().state().lines.at(0).productId, QStringLiteral("q"));

    // Enter put one piece on the bill and Space adds a second, giving the 2,500 looked for in the
    // invoice; the 3,000 tendered covers it.
    ASSERT_TRUE(tabTo(QStringLiteral("cartPanelPlus_q")));
    key(Qt::Key_Space);
    ASSERT_TRUE(tabTo(QStringLiteral("cartPanelTenderField")));
    testing::typeInto(QApplication::focusWidget(), QStringLiteral("3000"));
    testing::settleScreen(m_window.get());
    ASSERT_TRUE(part(QStringLiteral("cartPanelChange")));
    ASSERT_TRUE(tabTo(QStringLiteral("cartPanelCreate")));
    const QString billId = cart().state().id;
    key(Qt::Key_Return);
    ASSERT_TRUE(testing::waitUntil([&] { return cart().state().isEmpty(); }));
    EXPECT_EQ(count("SELECT count(*) FROM invoices WHERE id = ? AND total_iqd = 2500", {billId}),
              1);
}

TEST_F(CartPanelScreenTest, CustomerRowAndBannerIcon) {
    EXPECT_TRUE(part(QStringLiteral("cartPanelCustomerCaption")));
    EXPECT_TRUE(part(QStringLiteral("cartPanelCustomerChevron")));
    cart().add(pieceLine(QStringLiteral("p"), 5, 300));  // below the cost of 450
    struct Case {
        PermissionSet rights;
        const char* icon;
    };
    // One unchanged bill is shown under two sets of rights, so the icon can differ only by what
    // the user may do: an alert for the manager, a lock for a user with the sell right alone.
    for (const Case& c : {Case{checkout_test::managerRights(), "cartPanelBelowCostAlert"},
                          Case{PermissionSet{Permission::sell}, "cartPanelBelowCostLock"}}) {
        atTill(QStringLiteral("u1"), c.rights);
        // The clock is the test's own, so the 220 ms wait passes only when it is advanced; 300
        // clears it with room to spare.
        m_clock.advance(300);  // the allocation preview waits for a still bill
        ASSERT_TRUE(testing::waitUntil([&] { return part(QString::fromLatin1(c.icon)); }))
            << c.icon;
    }
}

TEST_F(CartPanelScreenTest, ATenderChangedElsewhereIsWrittenIntoTheField) {
    cart().add(pieceLine(QStringLiteral("q"), 1, 3250));
    testing::settleScreen(m_window.get());
    auto* field = part<QLineEdit>(QStringLiteral("cartPanelTenderField"));
    ASSERT_TRUE(field && field->isVisible());
    // Set through the provider, not typed, so the text can only have come from the panel writing
    // it back.
    m_container->read(cashTenderedProvider).set(5000);
    testing::settleScreen(m_window.get());
    EXPECT_EQ(field->text(), QStringLiteral("5,000"));
    EXPECT_EQ(m_container->read(cartTotalsProvider).tenderedIqd, 5000);
    // A tender of zero empties the field; it is not shown as "0".
    m_container->read(cashTenderedProvider).set(0);
    testing::settleScreen(m_window.get());
    EXPECT_EQ(field->text(), QString());
}

TEST_F(CartPanelScreenTest, OnAPhoneThePaidNowChipsRunAsOneRow) {
    cart().add(pieceLine(QStringLiteral("q"), 1, 30000));
    cart().setPaymentKind(PaymentKind::credit);
    struct Case {
        int scopeWidth;
        bool oneRow;
    };
    // The panel is 352 wide in both cases, so the choice between one row and several follows the
    // scope's width and not the panel's own.
    for (const Case c : {Case{390, true}, Case{1366, false}}) {
        panelIn(c.scopeWidth, 352, 760);
        std::vector<int> tops;
        for (int i = 0; i < 5; ++i) {
            QWidget* chip = part(QStringLiteral("cartPanelPaidChip_") + QString::number(i));
            ASSERT_TRUE(chip) << i;
            // Mapped to the window because a chip's own y is relative to its parent, which need
            // not be the same in both layouts.
            tops.push_back(chip->mapTo(m_window.get(), QPoint()).y());
        }
        EXPECT_EQ(part<PageChip>(QStringLiteral("cartPanelPaidChip_0"))->options().label,
                  QStringLiteral("بدون"));
        // A single chip on another line makes this false, which is what the wide case expects.
        EXPECT_EQ(std::all_of(tops.begin(), tops.end(), [&](int y) { return y == tops[0]; }),
                  c.oneRow)
            << c.scopeWidth;
        EXPECT_EQ(part(QStringLiteral("cartPanelPaidChip_row")) != nullptr, c.oneRow);
    }
}

TEST_F(CartPanelScreenTest, ANewLineIsBroughtIntoView) {
    m_window->resize(352, 520);
    for (int i = 0; i < 10; ++i)
        cart().add(pieceLine(QStringLiteral("l%1").arg(i), 1, 1000));
    testing::settleScreen(m_window.get());
    QScrollBar* bar = part<QScrollArea>(QStringLiteral("cartPanelList"))->verticalScrollBar();
    // Guards the next check: if the ten lines fitted, value and maximum would both be 0 and the
    // comparison would pass without a scroll.
    ASSERT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum());
    // A changed count scrolls nothing.
    bar->setValue(0);
    // The bar is at the top and the bill long enough to scroll, so a jump to the end caused by the
    // new count would show.
    cart().increment(QStringLiteral("l0"));
    testing::settleScreen(m_window.get());
    EXPECT_EQ(bar->value(), 0);
    cart().add(pieceLine(QStringLiteral("l10"), 1, 1000));
    testing::settleScreen(m_window.get());
    EXPECT_EQ(bar->value(), bar->maximum());
}

TEST_F(CartPanelScreenTest, QuickAmountsReplaceTheTender) {
    cart().add(pieceLine(QStringLiteral("q"), 1, 3250));
    testing::settleScreen(m_window.get());
    // Settles after the press, so the next tap looks up its button in the refreshed panel.
    auto tap = [&](int index) {
        part(QStringLiteral("cartPanelQuick_") + QString::number(index))->setFocus();
        key(Qt::Key_Space);
        testing::settleScreen(m_window.get());
    };
    tap(2);  // 1,000
    tap(3);  // 5,000
    // The second amount takes the place of the first; adding them up would give 6,000.
    EXPECT_EQ(m_container->read(cartTotalsProvider).tenderedIqd, 5000);
    EXPECT_EQ(part<QLineEdit>(QStringLiteral("cartPanelTenderField"))->text(),
              QStringLiteral("5,000"));
}

TEST_F(CartPanelScreenTest, ClearingABillWithLinesAsksFirst) {
    cart().add(pieceLine(QStringLiteral("q"), 2, 1000));
    testing::settleScreen(m_window.get());
    const QString billId = cart().state().id;
    struct Case {
        const char* button;
        bool cleared;
    };
    // Cancel has to come first: it leaves the line on the bill for the second round to clear.
    for (const Case c : {Case{"closeBillCancel", false}, Case{"closeBillConfirm", true}}) {
        part(QStringLiteral("cartPanelClear"))->setFocus();
        key(Qt::Key_Space);
        ASSERT_TRUE(testing::waitUntil([&] { return part(QStringLiteral("confirmCloseBill")); }));
        // Nothing is lost while the question stands.
        EXPECT_EQ(cart().state().lineCount(), 1);
        auto* answer = part(QString::fromLatin1(c.button));
        ASSERT_TRUE(answer) << c.button;
        answer->setFocus();
        key(Qt::Key_Space);
        testing::settleScreen(m_window.get());
        EXPECT_EQ(cart().state().isEmpty(), c.cleared) << c.button;
    }
    // Clearing empties the bill but keeps its id; no new bill takes its place.
    EXPECT_EQ(cart().state().id, billId);
}

TEST_F(CartPanelScreenTest, Pictures) {
    cart().add(pieceLine(QStringLiteral("q"), 3, 1250));
    cart().add(pieceLine(QStringLiteral("p"), 5, 300));  // below the cost of 450
    m_container->read(cashTenderedProvider).set(1000);
    m_clock.advance(300);  // the allocation preview waits for a still bill
    ASSERT_TRUE(testing::waitUntil([&] { return part(QStringLiteral("cartPanelBelowCost")); }));
    // The bill comes to 3 × 1,250 + 5 × 300 = 5,250 against 1,000 tendered, so the row is there
    // for a tender that falls short as well.
    EXPECT_TRUE(part(QStringLiteral("cartPanelChange")));
    struct Shot {
        int scopeWidth;
        int panelWidth;
        int height;
        int scale;
        const char* file;
    };
    const Shot shots[] = {{1366, 404, 820, 100, "cart-panel-1366.png"},
                          {900, 352, 760, 100, "cart-panel-900.png"},
                          {390, 390, 700, 100, "cart-panel-390.png"},
                          {1366, 404, 820, 125, "cart-panel-125.png"}};
    for (const Shot& s : shots) {
        // Each shot builds a new panel on the same container. The banner and the "1,000" must be
        // there without the clock moving again, which shows that a fresh panel picks up the
        // standing state.
        panelIn(s.scopeWidth, s.panelWidth, s.height, s.scale);
        ASSERT_TRUE(part(QStringLiteral("cartPanelBelowCost")));
        EXPECT_EQ(part<QLineEdit>(QStringLiteral("cartPanelTenderField"))->text(),
                  QStringLiteral("1,000"));
        testing::saveScreen(m_panel, QStringLiteral("sell"), QString::fromLatin1(s.file));
    }
    // The credit form with its paid-now part, on a phone.
    cart().setPaymentKind(PaymentKind::credit);
    panelIn(390, 390, 760);
    testing::saveScreen(m_panel, QStringLiteral("sell"),
                        QStringLiteral("cart-panel-credit-390.png"));
}

}  // namespace
}  // namespace velora
