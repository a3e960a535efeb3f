// The stock health of the active warehouse in a container: the last count of
// the settled warehouse, the score following its four inputs and keeping the
// last one while they reload, and the flag that opens the health sheet.

#include "features/reports/application/stock_health.h"

#include "support/print_to.h"
#include "support/provider_fixture.h"
#include "support/rows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velora::testing {
namespace {

class StockHealthTest : public ProviderFixture {
protected:
    void warehouse(const std::string& id, const std::string& createdAt) {
        sql({insertRow("warehouses", {{"id", id}, {"kind", "main"}, {"created_at", createdAt}})});
    }
    // A product never sold, at 100 a piece, expiring far away.
    void product(const std::string& id) {
        sql({insertRow("products", {{"id", id}, {"name", id}}),
             insertRow("batches", {{"id", "b-" + id},
                                   {"product_id", id},
                                   {"unit_cost_iqd", "100"},
                                   {"expiry_date", "2028-01-01"}})});
    }
    void stock(const std::string& productId, const std::string& warehouseId, int pieces) {
        sql({insertRow("stock_movements", {{"warehouse_id", warehouseId},
                                           {"batch_id", "b-" + productId},
                                           {"product_id", productId},
                                           {"movement_type", "purchase_in"},
                                           {"qty_delta", std::to_string(pieces)},
                                           {"occurred_at", "2026-03-01T08:00:00.000Z"}})});
    }
    // A posted count of `lines` lines of which `matched` found the system's figure.
    void count(const std::string& id, const std::string& warehouseId, const std::string& postedAt,
               int lines, int matched) {
        std::vector<std::string> statements{
            insertRow("stock_counts", {{"id", id},
                                       {"status", "posted"},
                                       {"warehouse_id", warehouseId},
                                       {"posted_at", postedAt}})};
        for (int i = 0; i < lines; ++i)
            statements.push_back(insertRow(
                "stock_count_lines",
                {{"count_id", id}, {"system_qty", "4"}, {"counted_qty", i < matched ? "4" : "3"}}));
        sql(statements);
    }
    std::optional<std::optional<LastStockCount>> lastCount() {
        const auto value = m_container->read(lastStockCountProvider);
        const auto* held = value.valueOrNull();
        return held ? std::optional<std::optional<LastStockCount>>(*held) : std::nullopt;
    }
    std::optional<int> score() {
        const auto& state = m_container->read(stockHealthProvider).state();
        return state ? std::optional<int>(state->score()) : std::nullopt;
    }
};

TEST_F(StockHealthTest, TheLastCountFollowsTheSettledWarehouse) {
    keep(lastStockCountProvider);
    settleUntil([&] { return lastCount().has_value(); });
    EXPECT_EQ(*lastCount(), std::nullopt);  // no warehouse: none, not loading

    warehouse("w1", "2026-01-01T00:00:00.000Z");
    warehouse("w2", "2026-02-01T00:00:00.000Z");
    count("c1", "w1", "2026-02-28T09:00:00.000Z", 10, 9);
    count("c2", "w2", "2026-03-08T09:00:00.000Z", 0, 0);
    settleUntil([&] { return lastCount() && lastCount()->has_value(); });
    EXPECT_EQ(lastCount()->value().match, 0.9);

    sql({"UPDATE warehouses SET is_active = 0 WHERE id = 'w1'"});
    settleUntil([&] { return lastCount() && *lastCount() && (*lastCount())->match == 1.0; });
    EXPECT_EQ((*lastCount())->match, 1.0);  // a count without lines matches fully
}

TEST_F(StockHealthTest, TheScoreKeepsItsLastValueWhileANewWarehouseLoads) {
    sql({insertRow("pharmacies", {{"id", "ph"}, {"low_stock_floor_units", "5"}})});
    warehouse("w1", "2026-01-01T00:00:00.000Z");
    warehouse("w2", "2026-02-01T00:00:00.000Z");
    product("p1");
    product("p2");
    // w1: p1 short, a count ten days old with 90 % matching:
    //   15 + 25 + 0 (all idle) + 7.5 + 10 = 57.5.
    stock("p1", "w1", 2);
    stock("p2", "w1", 10);
    count("c1", "w1", "2026-02-28T09:00:00.000Z", 10, 9);
    // w2: nothing short, never counted: 30 + 25 + 0 + 0 + 10 = 65.
    stock("p1", "w2", 10);
    stock("p2", "w2", 6);

    std::vector<std::optional<int>> seen;
    m_keep.push_back(m_container->listen(stockHealthProvider, [&seen](StockHealth& health) {
        seen.push_back(health.state() ? std::optional<int>(health.state()->score()) : std::nullopt);
    }));
    settleUntil([&] { return score() == 58; });
    EXPECT_EQ(score(), 58);
    const auto topFix = m_container->read(stockHealthProvider).state()->topFix();
    ASSERT_TRUE(topFix);
    EXPECT_EQ(topFix->part, StockHealthPart::idle);

    // No state on the way mixes one warehouse's inputs with the other's, and
    // the score never falls back to none.
    seen.clear();
    sql({"UPDATE warehouses SET is_active = 0 WHERE id = 'w1'"});
    settleUntil([&] { return score() == 65; });
    EXPECT_EQ(seen, (std::vector<std::optional<int>>{65}));

    // A count posted in w2 lifts it at once: 65 + 15.
    count("c2", "w2", "2026-03-10T08:00:00.000Z", 4, 4);
    settleUntil([&] { return score() == 80; });
    EXPECT_EQ(score(), 80);
}

TEST_F(StockHealthTest, TheOpenFlagIsRaisedByTheCardAndLoweredByThePage) {
    keep(openStockHealthProvider);
    OpenStockHealth& flag = m_container->read(openStockHealthProvider);
    EXPECT_FALSE(flag.state());
    flag.request();
    EXPECT_TRUE(m_container->read(openStockHealthProvider).state());
    flag.clear();
    EXPECT_FALSE(m_container->read(openStockHealthProvider).state());
}

}  // namespace
}  // namespace velora::testing
