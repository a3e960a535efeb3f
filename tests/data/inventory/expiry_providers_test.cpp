/*
 * Checks that the list of expiring batches follows the active warehouse and settles on an empty
 * list when there is none. The test seeds its rows once, then calls at() for each warehouse to
 * build a container, and polls listed() until a value has settled.
 */
#include "data/inventory/expiry_providers.h"
#include "support/provider_fixture.h"
#include "support/rows.h"

#include <gtest/gtest.h>

namespace velora::testing {
namespace {

class ExpiryProvidersTest : public ProviderFixture {
protected:
    // at() builds the container instead, because the warehouse override is passed in when the
    // container is made.
    bool makesContainerAtSetUp() override { return false; }
    void at(std::optional<QString> warehouse) {
        makeContainer({activeWarehouseIdProvider.overrideWithValue(std::move(warehouse))});
        keep(expiringBatchesProvider);
    }
    std::optional<QList<ExpiringBatch>> listed() {
        const auto value = m_container->read(expiringBatchesProvider);
        const auto* list = value.valueOrNull();
        // Nullopt means no value yet, which is not the same as a settled empty list; the first
        // wait below depends on the difference.
        return list ? std::optional<QList<ExpiringBatch>>(*list) : std::nullopt;
    }
};

TEST_F(ExpiryProvidersTest, FollowsTheSettledWarehouseOrListsNothingWithoutOne) {
    sql({insertRow("products", {{"id", "p1"}, {"name", "Amox"}}),
         insertRow("batches", {{"id", "b1"}, {"product_id", "p1"}, {"expiry_date", "2026-04-01"}}),
         insertRow("stock_movements", {{"id", "m1"},
                                       {"warehouse_id", "w1"},
                                       {"batch_id", "b1"},
                                       {"product_id", "p1"},
                                       {"qty_delta", "4"}})});
    at(std::nullopt);
    settleUntil([&] { return listed().has_value(); });
    EXPECT_EQ(listed(), QList<ExpiringBatch>{});

    // Today is the clock's date (2026-03-10).
    at(QStringLiteral("w1"));
    settleUntil([&] { return listed() && listed()->size() == 1; });
    EXPECT_EQ(listed()->front().batchId, QStringLiteral("b1"));
    // 21 days to 31 March and one more make 22.
    EXPECT_EQ(listed()->front().daysLeft, 22);
    EXPECT_EQ(listed()->front().band(), ExpiryBand::soon);
}

}  // namespace
}  // namespace velora::testing
