/*
 * Checks that the shortages provider lists by the active warehouse, gives an empty list when there
 * is none, and follows later database changes.
 */
#include "data/inventory/shortage_providers.h"
#include "support/provider_fixture.h"
#include "support/rows.h"

#include <gtest/gtest.h>

namespace velora::testing {
namespace {

class ShortageProvidersTest : public ProviderFixture {
protected:
    // Each test case needs its own warehouse override, so the container is built in at() and not
    // during set-up.
    bool makesContainerAtSetUp() override { return false; }
    void at(std::optional<QString> warehouse) {
        makeContainer({activeWarehouseIdProvider.overrideWithValue(std::move(warehouse))});
        keep(shortagesProvider);
    }
    // Empty means there is no data yet, which the tests must tell apart from a loaded list with no
    // rows.
    std::optional<QList<ShortageRow>> listed() {
        const auto value = m_container->read(shortagesProvider);
        const auto* list = value.valueOrNull();
        return list ? std::optional<QList<ShortageRow>>(*list) : std::nullopt;
    }
};

TEST_F(ShortageProvidersTest, FollowsTheSettledWarehouseOrListsNothingWithoutOne) {
    sql({insertRow("pharmacies", {{"id", "ph"}, {"low_stock_floor_units", "5"}}),
         insertRow("products", {{"id", "p1"}, {"name", "Amox"}})});
    at(std::nullopt);
    settleUntil([&] { return listed().has_value(); });
    EXPECT_EQ(listed(), QList<ShortageRow>{});

    at(QStringLiteral("w1"));
    settleUntil([&] { return listed() && listed()->size() == 1; });
    EXPECT_EQ(listed()->front().productId, QStringLiteral("p1"));
    // The floor setting alone re-emits the list.
    sql({"UPDATE pharmacies SET low_stock_floor_units = 0"});
    // Amox is listed only because of the floor, so a floor of 0 must take it off again.
    settleUntil([&] { return listed() && listed()->isEmpty(); });
    EXPECT_EQ(listed(), QList<ShortageRow>{});
}

}  // namespace
}  // namespace velora::testing
