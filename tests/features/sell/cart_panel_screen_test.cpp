// The cart panel on screen: a whole cash sale by keyboard, the clear button's
// question, and pictures of the panel with lines, the below-cost banner and
// the tender pad at the widths the shell gives it.

#include "checkout_fixture.h"
#include "data/preferences/display_preference_providers.h"
#include "features/sell/presentation/cart_panel.h"
#include "kit/controls/kit_motion.h"
#include "kit/overlay/floating_message.h"
#include "support/print_to.h"
#include "support/screen_fixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QTest>

#include <gtest/gtest.h>

namespace velora {
namespace {

using checkout_test::pieceItem;
using checkout_test::pieceLine;

class CartPanelScreenTest : public checkout_test::CheckoutFixture {
protected:
    std::vector<ProviderOverride> overrides() override {
        auto list = CheckoutFixture::overrides();
        list.push_back(showTenderPadProvider.overrideWithValue(true));
        return list;
    }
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
    void TearDown() override {
        m_window.reset();
        CheckoutFixture::TearDown();
        FloatingMessenger::setClock(nullptr);
        kit_motion::setInstant(false);
    }
    template <typename W = QWidget>
    W* part(const QString& name) const {
        return m_window->findChild<W*>(name);
    }
    // Tabs from the focus until `name` has it; false when the chain never
    // reaches it.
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
        QTest::keyClick(QApplication::focusWidget(), k);
        testing::drainEvents();
    }

    std::unique_ptr<QMainWindow> m_window;
    CartPanel* m_panel = nullptr;
};

TEST_F(CartPanelScreenTest, ACashSaleByKeyboardAlone) {
    cart().addItem(pieceItem(QStringLiteral("q"), 1250));
    testing::settleScreen(m_window.get());
    part(QStringLiteral("cartPanelCustomer"))->setFocus();
    ASSERT_TRUE(tabTo(QStringLiteral("cartPanelPlus_q")));
    key(Qt::Key_Space);
    key(Qt::Key_Space);
    ASSERT_EQ(cart().state().lines.at(0).qty, 3);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("cartPanelPlus_q"));

    ASSERT_TRUE(tabTo(QStringLiteral("cartPanelTenderField")));
    testing::typeInto(QApplication::focusWidget(), QStringLiteral("٥٠٠٠"));
    testing::settleScreen(m_window.get());
    EXPECT_EQ(part<QLineEdit>(QStringLiteral("cartPanelTenderField"))->text(),
              QStringLiteral("5,000"));
    ASSERT_TRUE(part(QStringLiteral("cartPanelChange")));
    testing::saveScreen(m_window.get(), QStringLiteral("sell"),
                        QStringLiteral("cart-panel-tender.png"));

    ASSERT_TRUE(tabTo(QStringLiteral("cartPanelCreate")));
    const QString billId = cart().state().id;
    key(Qt::Key_Return);
    ASSERT_TRUE(testing::waitUntil([&] { return cart().state().isEmpty(); }));
    EXPECT_EQ(count("SELECT count(*) FROM invoices WHERE id = ? AND total_iqd = 3750", {billId}),
              1);
    testing::settleScreen(m_window.get());
    EXPECT_TRUE(part(QStringLiteral("cartPanelEmpty")));
    EXPECT_FALSE(part(QStringLiteral("cartPanelTender"))->isVisible());
}

TEST_F(CartPanelScreenTest, QuickAmountsReplaceTheTender) {
    cart().add(pieceLine(QStringLiteral("q"), 1, 3250));
    testing::settleScreen(m_window.get());
    auto tap = [&](int index) {
        part(QStringLiteral("cartPanelQuick_") + QString::number(index))->setFocus();
        key(Qt::Key_Space);
        testing::settleScreen(m_window.get());
    };
    tap(2);  // 1,000
    tap(3);  // 5,000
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
    EXPECT_EQ(cart().state().id, billId);
}

TEST_F(CartPanelScreenTest, Pictures) {
    cart().add(pieceLine(QStringLiteral("q"), 3, 1250));
    cart().add(pieceLine(QStringLiteral("p"), 5, 300));  // below the cost of 450
    m_container->read(cashTenderedProvider).set(1000);
    m_clock.advance(300);  // the allocation preview waits for a still bill
    ASSERT_TRUE(testing::waitUntil([&] { return part(QStringLiteral("cartPanelBelowCost")); }));
    EXPECT_TRUE(part(QStringLiteral("cartPanelChange")));
    struct Shot {
        int width;
        int height;
        const char* file;
    };
    const Shot shots[] = {{404, 820, "cart-panel-1366.png"},
                          {352, 760, "cart-panel-900.png"},
                          {390, 700, "cart-panel-390.png"},
                          {440, 950, "cart-panel-125.png"}};
    for (const Shot& s : shots) {
        m_window->resize(s.width, s.height);
        testing::saveScreen(m_window.get(), QStringLiteral("sell"), QString::fromLatin1(s.file));
    }
}

}  // namespace
}  // namespace velora
