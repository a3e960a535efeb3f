// The complete-sale action on a screen: the outcome replaces the window's
// snack bars, a posted sale in the default ink, a refusal on the warning
// colour; a screen gone by the time the posting ends shows nothing.

#include "checkout_fixture.h"
#include "domain/common/iqd.h"
#include "features/sell/presentation/submit_sale_action.h"
#include "kit/controls/kit_motion.h"
#include "kit/overlay/floating_message.h"
#include "kit/overlay/overlay_host.h"
#include "support/print_to.h"
#include "support/screen_fixture.h"

#include <QMainWindow>

#include <gtest/gtest.h>

namespace velora {
namespace {

using checkout_test::pieceLine;
using testing::await;

// Adds a real window to the checkout fixture so that the floating message can be inspected.
// Animations are made instant and the messenger runs on the fixture's clock.
class SubmitSaleScreenTest : public checkout_test::CheckoutFixture {
protected:
    void SetUp() override {
        kit_motion::setInstant(true);
        FloatingMessenger::setClock(&m_clock);
        CheckoutFixture::SetUp();
        m_window = std::make_unique<QMainWindow>();
        m_window->resize(900, 560);
        m_window->show();
        testing::settleScreen(m_window.get());
    }
    void TearDown() override {
        // The window goes first, while the messenger still has its clock. The clock pointer refers
        // to a member of this fixture, so it must be reset before the fixture is destroyed, and
        // the motion setting is put back for later tests.
        m_window.reset();
        CheckoutFixture::TearDown();
        FloatingMessenger::setClock(nullptr);
        kit_motion::setInstant(false);
    }
    FloatingMessage* shown() const { return FloatingMessenger::of(m_window.get())->current(); }

    std::unique_ptr<QMainWindow> m_window;
};

TEST_F(SubmitSaleScreenTest, APostedSaleThenARefusalEachReplaceTheMessage) {
    // An earlier message is put up first so that the sale has something to replace; the checks
    // below would otherwise pass on an empty screen too.
    FloatingMessageOptions earlier;
    earlier.text = QStringLiteral("رسالة سابقة");
    FloatingMessenger::of(m_window.get())->show(earlier);
    cart().add(pieceLine("q", 3, 1250));
    OverrideGrant stuck = sales_test::grant(OverrideKind::expiredDispense, QStringLiteral("q"));
    stuck.figure = 3;
    cart().grantOverride(stuck);
    // This user may not release expired stock, so the grant in the cart is dropped. The sale is
    // still posted, for 3 × 1250 = 3750, and the message ends with a note about the dropped grant.
    atTill(QStringLiteral("m1"), checkout_test::managerRights(), /*allowExpired=*/false);
    const auto sale = await(submitSale(*m_container, m_window.get()));
    ASSERT_TRUE(sale);
    ASSERT_TRUE(shown());
    EXPECT_FALSE(shown()->options().warning);
    EXPECT_EQ(shown()->options().width, 340);
    EXPECT_TRUE(shown()->options().text.contains(Iqd::withSymbol(3750)));
    EXPECT_TRUE(shown()->options().text.endsWith(Checkout::kExpiredGrantsDropped));
    testing::saveScreen(m_window.get(), QStringLiteral("sell"), QStringLiteral("sale-posted.png"));

    // The second user holds just the right to sell, so a price of 300 under a cost of 450 is
    // refused, and the message names the missing permission.
    atTill(QStringLiteral("u1"), {Permission::sell});
    cart().add(pieceLine("p", 5, 300));  // below the cost of 450
    EXPECT_FALSE(await(submitSale(*m_container, m_window.get())));
    ASSERT_TRUE(shown());
    EXPECT_TRUE(shown()->options().warning);
    EXPECT_EQ(shown()->options().durationMs, 4000);
    EXPECT_EQ(
        shown()->options().text,
        SaleFailure::notPermitted(permissions::label(Permission::approveBelowCost)).message());
    testing::saveScreen(m_window.get(), QStringLiteral("sell"), QStringLiteral("sale-refused.png"));
}

TEST_F(SubmitSaleScreenTest, NothingIsShownOnAScreenThatIsGone) {
    auto* screen = new QWidget(m_window.get());
    cart().add(pieceLine("q", 1, 1000));
    auto submitting = submitSale(*m_container, screen);
    // The screen is deleted after the action was started and before its result is awaited. The
    // sale must still succeed, while the message has nowhere to go. The window outlives the
    // screen, so it can be asked whether anything was shown.
    delete screen;
    EXPECT_TRUE(await(std::move(submitting)));
    EXPECT_EQ(shown(), nullptr);
}

}  // namespace
}  // namespace velora
