// The phone sell screen on screen: a whole sale from the keyboard with a line
// swiped off by touch and brought back from the notice, a blank search, and
// pictures at 390 px and at 125 %.

#include "features/sell/presentation/phone_sell_screen.h"
#include "checkout_fixture.h"
#include "core/providers/state_holder_provider.h"
#include "data/catalogue/catalogue_providers.h"
#include "kit/controls/kit_motion.h"
#include "kit/layout/display_scaler.h"
#include "kit/overlay/floating_message.h"
#include "kit/overlay/overlay_host.h"
#include "kit/page/page_button.h"
#include "kit/text/text_block.h"
#include "kit/theme/display_scale.h"
#include "support/print_to.h"
#include "support/screen_fixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QPointingDevice>
#include <QTest>

#include <gtest/gtest.h>

namespace velora {
namespace {

// Drives the real phone sell screen in a window, with key presses and touch events, and checks the
// cart, the keyboard focus, where overlays lie and the posted invoice. The fixture prepares a till
// with two catalogue items, open() puts the screen in a window, and the helpers find widgets by
// object name and let the screen settle after each action. Tests must call open() before any of
// those helpers. The cart belongs to the fixture and not to the window, so it can be filled before
// a window exists.
CatalogueItem phoneScreenItem(const char* id, const char* name, std::int64_t price) {
    CatalogueItem item;
    item.id = QString::fromLatin1(id);
    item.name = QString::fromLatin1(name);
    item.defaultPriceIqd = price;
    item.qtyOnHand = 40;
    return item;
}

class PhoneSellScreenTest : public checkout_test::CheckoutFixture {
protected:
    // Adds to the base fixture's overrides without replacing them; handCatalogue() in SetUp then
    // supplies the items.
    std::vector<ProviderOverride> overrides() override {
        auto list = CheckoutFixture::overrides();
        list.push_back(checkout_test::handedCatalogue());
        return list;
    }
    void SetUp() override {
        // Motion and clock are process-wide, so they are set before the base fixture starts and
        // put back in TearDown.
        kit_motion::setInstant(true);
        FloatingMessenger::setClock(&m_clock);
        CheckoutFixture::SetUp();
        atTill(QStringLiteral("u1"), checkout_test::managerRights());
        // The second item needs a prescription, which is what brings up the reminder checked
        // during the sale. The first one is plain.
        CatalogueItem boxed = phoneScreenItem("p", "Flagyl 500", 600);
        boxed.unitsPerStrip = 10;
        boxed.unitsPerPack = 20;
        boxed.requiresPrescription = true;
        handCatalogue(
            CatalogueList(QList<CatalogueItem>{phoneScreenItem("q", "Zinnat 250", 1250), boxed}));
        // Tests start only once the bills report that they are restored, so none of them fills a
        // cart that is still loading.
        settleUntil([&] { return bills().state().restored; });
    }
    void TearDown() override {
        // The window goes first because its screen was built on the base fixture's container.
        m_window.reset();
        CheckoutFixture::TearDown();
        // The messenger holds a bare pointer to this fixture's clock, which must be cleared before
        // the fixture is destroyed.
        FloatingMessenger::setClock(nullptr);
        kit_motion::setInstant(false);
        // A test may have opened at 125 %, and the scale would otherwise carry over into the next
        // one.
        DisplayScale::setPercent(100);
    }
    void open(int width, int height, int scale = 100) {
        m_window = std::make_unique<QMainWindow>();
        m_window->setLayoutDirection(Qt::RightToLeft);
        auto* scaler = new DisplayScaler(scale);
        m_screen = new PhoneSellScreen(*m_container, {});
        scaler->setChild(m_screen);
        m_window->setCentralWidget(scaler);
        m_window->resize(width, height);
        m_window->show();
        // Key presses go to the application's focus widget, and a window has to be active for one
        // of its widgets to be that.
        m_window->activateWindow();
        testing::settleScreen(m_window.get());
    }
    template <typename W = QWidget>
    W* part(const QString& name) const {
        // Searches the whole widget tree and gives null when no widget of that name and type
        // exists, so a part that may be absent needs an assertion before use.
        return m_window->findChild<W*>(name);
    }
    // Walks the focus forward as a user would, proving that the named widget can be reached by
    // Tab. The name is checked before each press, so a widget that already has the focus counts.
    // The limit of 60 rounds ends the walk when the widget is not in the tab chain.
    bool tabTo(const QString& name) {
        for (int i = 0; i < 60; ++i) {
            QWidget* at = QApplication::focusWidget();
            if (at && at->objectName() == name)
                return true;
            QTest::keyClick(at ? at : m_window.get(), Qt::Key_Tab);
            testing::drainEvents();
        }
        return false;
    }
    void key(Qt::Key k) {
        // Some widget must hold the focus here; unlike tabTo(), there is no falling back to the
        // window.
        QTest::keyClick(QApplication::focusWidget(), k);
        testing::settleScreen(m_window.get());
    }
    void type(const QString& text) {
        testing::typeInto(QApplication::focusWidget(), text);
        testing::settleScreen(m_window.get());
    }
    QString focusName() const {
        QWidget* at = QApplication::focusWidget();
        return at ? at->objectName() : QString();
    }
    // A finger laid on the card and drawn sideways by `dx`, then lifted.
    void swipe(const QString& productId, int dx) {
        // One touch device serves all swipes of the run, as it is registered with the application
        // when created.
        static QPointingDevice* finger = QTest::createTouchDevice();
        // The card shown, not one a rebuild has let go of.
        QWidget* card = nullptr;
        for (QWidget* w :
             m_window->findChildren<QWidget*>(QStringLiteral("phoneSellLine_") + productId)) {
            if (w->isVisible())
                card = w;
        }
        // A failed assertion leaves only this helper; the calling test runs on.
        ASSERT_TRUE(card);
        // The finger lands in the middle of the card's width, 12 pixels below its top, in window
        // coordinates because the events are sent to the window.
        const QPoint start = card->mapTo(m_window.get(), QPoint(card->width() / 2, 12));
        QTest::touchEvent(m_window.get(), finger).press(0, start, m_window.get());
        // Eight moves make a drag and not a jump. Multiplying before dividing brings the last one
        // to exactly `dx`: for -220 the first is -27 and the eighth -220.
        for (int step = 1; step <= 8; ++step) {
            QTest::touchEvent(m_window.get(), finger)
                .move(0, start + QPoint(dx * step / 8, 0), m_window.get());
        }
        QTest::touchEvent(m_window.get(), finger).release(0, start + QPoint(dx, 0), m_window.get());
        testing::settleScreen(m_window.get());
    }
    // Product and quantity in cart order, so comparisons also catch a line that comes back in the
    // wrong place.
    std::vector<std::pair<QString, std::int64_t>> lines() {
        std::vector<std::pair<QString, std::int64_t>> out;
        for (const auto& l : cart().state().lines)
            out.emplace_back(l.productId, l.qty);
        return out;
    }
    using Lines = std::vector<std::pair<QString, std::int64_t>>;

    // Owns the widget tree. `m_screen` only points into it and is not valid after a reset.
    std::unique_ptr<QMainWindow> m_window;
    PhoneSellScreen* m_screen = nullptr;
};

TEST_F(PhoneSellScreenTest, AWholeSaleFromTheKeyboardWithASwipeAndItsUndo) {
    open(390, 844);
    ASSERT_TRUE(part(QStringLiteral("phoneSellBlank"))->isVisible());
    // An empty bill cannot be checked out.
    EXPECT_FALSE(part<PageButton>(QStringLiteral("phoneSellCheckout"))->isEnabledButton());

    // Typing opens the sheet, whose own box takes the keyboard.
    part(QStringLiteral("phoneSellSearch"))->setFocus();
    type(QStringLiteral("zinn"));
    ASSERT_TRUE(part(QStringLiteral("phoneSellSheet"))->isVisible());
    EXPECT_EQ(focusName(), QStringLiteral("phoneSellSheetSearch"));
    ASSERT_TRUE(part(QStringLiteral("phoneSellResult_q")));
    testing::saveScreen(m_window.get(), QStringLiteral("sell"),
                        QStringLiteral("phone-sell-sheet-390.png"));
    key(Qt::Key_Return);
    EXPECT_EQ(lines(), (Lines{{"q", 1}}));
    EXPECT_FALSE(part(QStringLiteral("phoneSellSheet"))->isVisible());
    // The search gave the keyboard up.
    EXPECT_NE(focusName(), QStringLiteral("phoneSellSearch"));
    EXPECT_NE(focusName(), QStringLiteral("phoneSellSheetSearch"));

    ASSERT_TRUE(tabTo(QStringLiteral("phoneSellSearch")));
    type(QStringLiteral("flag"));
    // The keypad's Enter is a different key code from Return, used for the first item; both must
    // add the match.
    key(Qt::Key_Enter);
    EXPECT_EQ(lines(), (Lines{{"q", 1}, {"p", 1}}));

    ASSERT_TRUE(tabTo(QStringLiteral("phoneSellPlus_q")));
    key(Qt::Key_Space);
    EXPECT_EQ(lines(), (Lines{{"q", 2}, {"p", 1}}));
    // The changed quantity must not cost the button its focus, or a second press of Space would go
    // elsewhere.
    EXPECT_EQ(focusName(), QStringLiteral("phoneSellPlus_q"));

    // A full swipe takes the card off (the threshold and the fling are the
    // view's table); the notice's undo puts it back.
    swipe(QStringLiteral("p"), -220);
    EXPECT_EQ(lines(), (Lines{{"q", 2}}));
    auto* undo = part(QStringLiteral("floatingMessageAction"));
    ASSERT_TRUE(undo);
    // The undo keeps off the total and the checkout button, and the
    // prescription reminder rests below the search row.
    const auto inWindow = [&](QWidget* w) {
        // The widgets compared have different parents, so their rectangles are brought into window
        // coordinates first.
        return QRect(w->mapTo(m_window.get(), QPoint(0, 0)), w->size());
    };
    EXPECT_FALSE(inWindow(undo->parentWidget()).intersects(inWindow(part("phoneSellFooter"))));
    auto* toast = part(QStringLiteral("dispenseToast"));
    ASSERT_TRUE(toast && toast->isVisible());
    EXPECT_GE(toast->mapTo(m_window.get(), QPoint(0, dpi(14))).y(),
              inWindow(part("phoneSellSearch")).bottom());
    testing::saveScreen(m_window.get(), QStringLiteral("sell"),
                        QStringLiteral("phone-sell-swiped-390.png"));
    undo->setFocus();
    key(Qt::Key_Space);
    EXPECT_EQ(lines(), (Lines{{"q", 2}, {"p", 1}}));
    // Swiped the other way it goes again, for good this time.
    swipe(QStringLiteral("p"), 220);
    EXPECT_EQ(lines(), (Lines{{"q", 2}}));

    ASSERT_TRUE(tabTo(QStringLiteral("phoneSellCheckout")));
    // Read before checkout, since the cart is emptied by it and the invoice is looked up by this
    // id.
    const QString billId = cart().state().id;
    key(Qt::Key_Return);
    ASSERT_TRUE(testing::waitUntil([&] { return cart().state().isEmpty(); }));
    // Two of q at 1,250 make 2,500. The swiped-off line at 600 would have raised the total, so
    // this also shows that it was not sold.
    EXPECT_EQ(count("SELECT count(*) FROM invoices WHERE id = ? AND total_iqd = 2500", {billId}),
              1);
    testing::settleScreen(m_window.get());
    // The posted sale's snack bar stands above the footer too.
    FloatingMessage* posted = FloatingMessenger::of(m_window.get())->current();
    ASSERT_TRUE(posted);
    EXPECT_FALSE(inWindow(posted).intersects(inWindow(part("phoneSellFooter"))));
    testing::saveScreen(m_window.get(), QStringLiteral("sell"),
                        QStringLiteral("phone-sell-posted-390.png"));
    EXPECT_TRUE(part(QStringLiteral("phoneSellBlank"))->isVisible());
}

TEST_F(PhoneSellScreenTest, ABlankSearchShowsNoResultsAndEnterAddsNothing) {
    open(390, 844);
    part(QStringLiteral("phoneSellSearch"))->setFocus();
    type(QStringLiteral("  "));
    ASSERT_TRUE(part(QStringLiteral("phoneSellSheet"))->isVisible());
    EXPECT_TRUE(part(QStringLiteral("phoneSellNoResults"))->isVisible());
    // Two spaces count as a search that matches nothing, not as a request for the whole catalogue,
    // so Return has nothing to add and leaves the text in place.
    key(Qt::Key_Return);
    EXPECT_TRUE(cart().state().isEmpty());
    EXPECT_EQ(part<QLineEdit>(QStringLiteral("phoneSellSheetSearch"))->text(),
              QStringLiteral("  "));
    // Back closes the sheet and empties both boxes.
    part(QStringLiteral("phoneSellSheetBack"))->setFocus();
    key(Qt::Key_Space);
    EXPECT_FALSE(part(QStringLiteral("phoneSellSheet"))->isVisible());
    EXPECT_EQ(part<QLineEdit>(QStringLiteral("phoneSellSearch"))->text(), QString());
}

TEST_F(PhoneSellScreenTest, Pictures) {
    // Gives a line of 3 × 1,000 = 3,000 with 500 off, which is 16.7 % and appears as 17 % in the
    // caption checked below. Measured against the whole bill, with the second line's 1,200, it
    // would be about 12 %.
    cart().add(checkout_test::pieceLine(QStringLiteral("q"), 3, 1000));
    cart().setLineDiscount(QStringLiteral("q"), 500);
    CartLine strips = checkout_test::pieceLine(QStringLiteral("p"), 2, 600);
    // The same packing as the catalogue item: 10 pieces a strip and 2 strips a box make its 20 per
    // pack.
    strips.piecesPerStrip = 10;
    strips.stripsPerBox = 2;
    strips.requiresPrescription = true;
    cart().add(strips);
    cart().setCustomer(QStringLiteral("c1"), QStringLiteral("سعاد حسن"));
    struct Shot {
        int width;
        int height;
        int scale;
        const char* file;
    };
    // The second window is 1.25 times the first, 390 to 488 and 844 to 1,055, so at 125 % the
    // layout has the same room and the pictures can be compared.
    for (const Shot s : {Shot{390, 844, 100, "phone-sell-390.png"},
                         Shot{488, 1055, 125, "phone-sell-390-125.png"}}) {
        open(s.width, s.height, s.scale);
        EXPECT_EQ(part<TextBlock>(QStringLiteral("phoneSellCaption"))->text(),
                  QStringLiteral("خصم 17%"));
        testing::saveScreen(m_window.get(), QStringLiteral("sell"), QString::fromLatin1(s.file));
        // Closes this window before the next one opens, so two screens never share the cart at
        // once.
        m_window.reset();
    }
}

}  // namespace
}  // namespace velora
