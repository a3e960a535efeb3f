/*
 * Appends one row to stock_movements for a supplier return, combining the caller's movement with
 * the posting context, on the connection the caller passes in.
 */
#include "data/purchasing/return_stock_p.h"

#include "domain/common/new_id.h"

namespace velora::return_stock {

namespace {

constexpr const char* kReturnStockMovementSql =
    "INSERT INTO stock_movements (id, pharmacy_id, warehouse_id, batch_id, product_id, "
    "movement_type, qty_delta, unit_cost_iqd, doc_type, doc_id, doc_line_id, shift_id, "
    "terminal_id, occurred_at, business_date, created_at, created_by, note) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

}  // namespace

void writeMovement(db::Connection& c, const PostingContext& context, const QString& at,
                   const Movement& m) {
    // The 18 values are bound by position and must keep the column order of the INSERT; `at`
    // appears twice, first as occurred_at and then as created_at.
    c.exec(kReturnStockMovementSql,
           {newId(), context.pharmacyId, m.warehouseId, m.batchId, m.productId, m.movementType,
            m.qtyDelta, m.unitCostIqd, m.docType, m.docId, m.docLineId, context.shiftId,
            context.terminalId, at, context.businessDate, at, context.actorId, m.note});
}

}  // namespace velora::return_stock
