#include "data/inventory/stock_on_hand.h"

#include "core/database/connection.h"

namespace velora::stock {

namespace {

// The newest snapshot of the pair as the snapshot triggers keep it; its
// movements since from the covering index on (warehouse, batch, occurred_at,
// qty_delta); a pair without a snapshot from its kept total.
constexpr const char* kStockOnHandSql =
    "WITH s AS MATERIALIZED ("
    " SELECT qty_base_units, as_of FROM stock_newest_snapshots"
    "  WHERE warehouse_id = ?1 AND batch_id = ?2)"
    " SELECT CASE WHEN NOT EXISTS (SELECT 1 FROM s)"
    "             THEN COALESCE((SELECT qty FROM stock_totals"
    "                             WHERE warehouse_id = ?1 AND batch_id = ?2), 0)"
    "             ELSE (SELECT qty_base_units FROM s) +"
    "                  COALESCE((SELECT SUM(m.qty_delta) FROM stock_movements m"
    "                             WHERE m.warehouse_id = ?1 AND m.batch_id = ?2"
    "                               AND m.occurred_at >= (SELECT as_of FROM s)), 0)"
    "        END AS qty";

}  // namespace

const char* const kOnHandSql = kStockOnHandSql;

std::int64_t onHand(db::Connection& c, const QString& warehouseId, const QString& batchId) {
    return c.queryOne<std::int64_t>(kStockOnHandSql, {warehouseId, batchId}).value_or(0);
}

}  // namespace velora::stock
