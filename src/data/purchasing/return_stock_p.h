#pragma once

// The movement row of the supplier returns: the one INSERT, stamped from the
// posting context. Their stock on hand is the inventory area's (stock::onHand
// per batch, VELORA_WAREHOUSE_ON_HAND_CTE for the returnable list).

#include "core/database/connection.h"
#include "domain/session/posting_gate.h"

#include <QString>

#include <cstdint>

namespace velora::return_stock {

// One stock_movements row.
struct Movement {
    QString movementType;  // 'purchase_return_out' for both the return and its void
    QString warehouseId;
    QString batchId;
    QString productId;
    std::int64_t qtyDelta = 0;  // signed pieces
    std::int64_t unitCostIqd = 0;
    QString docType;  // 'purchase_return'
    QString docId;
    QString docLineId;
    QString note;
};

// Writes the movement with a new id, stamped from the context (pharmacy,
// shift, terminal, business date, actor) and with `at` as occurred_at and
// created_at.
void writeMovement(db::Connection& transaction, const PostingContext& context, const QString& at,
                   const Movement& movement);

}  // namespace velora::return_stock
