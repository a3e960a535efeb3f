#pragma once

// Stock reads and movement rows of the supplier returns, until the inventory
// area offers them for every stock writer: the per-batch on hand (the pair's
// newest snapshot plus its movements at or after it, all of them without
// one) and the one movement INSERT, stamped from the posting context. The
// warehouse-wide figure of the returnable list is the inventory area's
// on-hand expression (VELORA_WAREHOUSE_ON_HAND_CTE).
//
// Both functions have the shape of the shared ones (Connection first, then
// warehouse and batch; one row per movement), so the callers change only
// their include when the shared ones land.

#include "core/database/connection.h"
#include "domain/session/posting_gate.h"

#include <QString>

#include <cstdint>

namespace velora::return_stock {

// Pieces of the batch in the warehouse now, read on the caller's transaction.
std::int64_t onHand(db::Connection& transaction, const QString& warehouseId,
                    const QString& batchId);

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
