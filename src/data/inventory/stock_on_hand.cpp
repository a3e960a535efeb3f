#include "data/inventory/stock_on_hand.h"

#include "core/database/connection.h"

namespace velora::stock {

namespace {

// The newest snapshot of the pair as the snapshot triggers keep it; its
// movements since from the covering index on (warehouse, batch, occurred_at,
// qty_delta); a pair without a snapshot from its kept total.
constexpr const char* kStockOnHandSql = VELORA_BATCH_ON_HAND_SELECT("?1", "?2");

}  // namespace

const char* const kOnHandSql = kStockOnHandSql;

std::int64_t onHand(db::Connection& c, const QString& warehouseId, const QString& batchId) {
    return c.queryOne<std::int64_t>(kStockOnHandSql, {warehouseId, batchId}).value_or(0);
}

}  // namespace velora::stock
