// The allocation preview of the bill being made: read once the bill has been
// still for 220 ms, an overtaken run never landing, and the unit costs and
// below-cost warnings the sell screens show from it.

#include "features/sell/application/cart_allocations.h"
#include "checkout_fixture.h"
#include "support/print_to.h"

#include <gtest/gtest.h>

namespace velora {
namespace {

using checkout_test::pieceLine;

class CartPreviewTest : public checkout_test::CheckoutFixture {
protected:
    // Every allocation of p that reached a listener, in pieces.
    std::vector<std::int64_t> landed;

    void listenToPreview() {
        m_keep.push_back(m_container->listen(
            cartAllocationsProvider, [this](const AsyncValue<QHash<QString, Allocation>>& v) {
                if (const auto* map = v.valueOrNull(); map && map->contains("p"))
                    landed.push_back(map->value("p").allocatedQty());
            }));
    }
};

TEST_F(CartPreviewTest, ReadOnceTheBillIsStillAndAnOvertakenRunNeverLands) {
    listenToPreview();
    cart().add(pieceLine("p", 3, 400));
    testing::drainEvents(5);
    m_clock.advance(150);
    cart().setQty("p", 5);  // within the wait: the first run is abandoned
    testing::drainEvents(5);
    m_clock.advance(150);  // 300 ms after the first edit, 150 after the second
    testing::drainEvents(20);
    EXPECT_TRUE(landed.empty());
    m_clock.advance(70);
    settleUntil([&] { return !landed.empty(); });
    EXPECT_EQ(landed, std::vector<std::int64_t>{5});

    // 5 pieces at 400 from a batch costing 450: the warning and the unit cost.
    keep(belowCostLinesProvider);
    const QList<OverrideRequest> warnings = m_container->read(belowCostLinesProvider);
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_EQ(warnings[0].detail.integer("loss_iqd"), 250);
    EXPECT_EQ(m_container->read(lineUnitCostProvider(QStringLiteral("p"))), 450);
    EXPECT_EQ(m_container->read(lineUnitCostProvider(QStringLiteral("x"))), std::nullopt);
    EXPECT_EQ(lineUnitCostProvider(QStringLiteral("p")).name(),
              QStringLiteral("lineUnitCostProvider(p)"));
}

TEST_F(CartPreviewTest, EmptyWithoutLinesOrWithoutAPostingContext) {
    keep(cartAllocationsProvider);
    EXPECT_EQ(m_container->read(cartAllocationsProvider).valueOrNull()->size(), 0);
    m_container->read(checkout_test::checkoutGateProvider).set(PostingGate(NoOpenShift{}));
    cart().add(pieceLine("p", 3, 400));
    testing::drainEvents(5);
    EXPECT_EQ(m_container->read(cartAllocationsProvider).valueOrNull()->size(), 0);
    EXPECT_EQ(m_clock.pendingTimers(), 0);
}

TEST(CartAllocationKey, ProductPiecesAndWhetherExpiredStockMayServe) {
    CartState cart = freshCart(QStringLiteral("bill"));
    EXPECT_EQ(cartAllocationKey(cart), QString());
    CartLine boxes = pieceLine("p", 2, 9000);
    boxes.level = PackLevel::box;
    boxes.stripsPerBox = 3;
    boxes.piecesPerStrip = 10;
    cart.lines.append(boxes);
    EXPECT_EQ(cartAllocationKey(cart), QStringLiteral("p:60:false"));
    cart.lines.append(pieceLine("q", 4, 100));
    OverrideGrant grant;
    grant.kind = OverrideKind::expiredDispense;
    grant.productId = QStringLiteral("q");
    cart.overrides.append(grant);
    EXPECT_EQ(cartAllocationKey(cart), QStringLiteral("p:60:false|q:4:true"));
}

}  // namespace
}  // namespace velora
