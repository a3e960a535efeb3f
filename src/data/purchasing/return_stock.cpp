#include "data/purchasing/return_stock_p.h"

#include "domain/common/new_id.h"

namespace velora::return_stock {

namespace {

constexpr const char* kReturnStockOnHandSql =
    "WITH snap AS (SELECT qty_base_units AS qty, as_of FROM stock_snapshots"
    " WHERE warehouse_id = ?1 AND batch_id = ?2 ORDER BY as_of DESC LIMIT 1) "
    "SELECT COALESCE((SELECT qty FROM snap), 0) +"
    " COALESCE((SELECT SUM(m.qty_delta) FROM stock_movements m"
    "  WHERE m.warehouse_id = ?1 AND m.batch_id = ?2"
    "  AND ((SELECT as_of FROM snap) IS NULL OR m.occurred_at >= (SELECT as_of FROM snap))), 0)"
    " AS qty";

constexpr const char* kReturnStockMovementSql =
    "INSERT INTO stock_movements (id, pharmacy_id, warehouse_id, batch_id, product_id, "
    "movement_type, qty_delta, unit_cost_iqd, doc_type, doc_id, doc_line_id, shift_id, "
    "terminal_id, occurred_at, business_date, created_at, created_by, note) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

}  // namespace

std::int64_t onHand(db::Connection& c, const QString& warehouseId, const QString& batchId) {
    return c.queryOne<std::int64_t>(kReturnStockOnHandSql, {warehouseId, batchId}).value_or(0);
}

void writeMovement(db::Connection& c, const PostingContext& context, const QString& at,
                   const Movement& m) {
    c.exec(kReturnStockMovementSql,
           {newId(), context.pharmacyId, m.warehouseId, m.batchId, m.productId, m.movementType,
            m.qtyDelta, m.unitCostIqd, m.docType, m.docId, m.docLineId, context.shiftId,
            context.terminalId, at, context.businessDate, at, context.actorId, m.note});
}

}  // namespace velora::return_stock
