/*
 * Inserts stock movements that share one posting context and one instant. The constructor turns
 * the time into text once, and each write then binds that text and the context's stamps beside the
 * movement's own fields. A writer kept for a later operation would stamp its rows with the old
 * instant.
 */
#include "data/inventory/stock_movement_writer.h"

#include "core/database/connection.h"
#include "core/utils/instant_text.h"
#include "domain/common/new_id.h"

#include <utility>

namespace velora {

namespace {

// Twenty columns take nineteen values, because ?16 fills both occurred_at and created_at. The list
// bound in write must follow this numbering.
constexpr const char* kInsertStockMovementSql =
    "INSERT INTO stock_movements (id, pharmacy_id, warehouse_id, batch_id, product_id, "
    "movement_type, qty_delta, unit_cost_iqd, doc_type, doc_id, doc_line_id, waste_id, "
    "transfer_id, shift_id, terminal_id, occurred_at, business_date, created_at, created_by, "
    "note) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, "
    "?16, ?18, ?19)";

// A stamp the context does not carry is stored as NULL, so that a required
// column refuses it rather than keep an empty text.
std::optional<QString> movementStamp(const QString& value) {
    // Tests for null, not for empty: an empty but non-null text is passed on as it is.
    if (value.isNull())
        return std::nullopt;
    return value;
}

}  // namespace

StockMovementWriter::StockMovementWriter(PostingContext context, const QDateTime& at)
    : m_context(std::move(context)), m_instant(canonicalInstantText(at)) {}

QString StockMovementWriter::write(db::Connection& c, const StockMovement& m) const {
    const QString id = newId();
    c.exec(kInsertStockMovementSql,
           {id, movementStamp(m_context.pharmacyId), m.warehouseId, m.batchId, m.productId,
            movement_type::wire(m.type), m.qtyDelta, m.unitCostIqd, m.docType, m.docId, m.docLineId,
            m.wasteId, m.transferId, movementStamp(m_context.shiftId),
            movementStamp(m_context.terminalId), m_instant, movementStamp(m_context.businessDate),
            movementStamp(m_context.actorId), m.note});
    return id;
}

}  // namespace velora
