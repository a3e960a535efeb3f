#pragma once

// The pieces on hand of every batch not in quarantine in the warehouse ?1:
// its newest snapshot there plus its movements there since. A common table
// expression "on_hand" (batch_id, product_id, qty) for the stock alerts.
#define VELORA_BATCH_ON_HAND_CTE                                                  \
    "on_hand AS MATERIALIZED ("                                                   \
    " SELECT b.id AS batch_id, b.product_id,"                                     \
    "        COALESCE(s.qty_base_units, 0) +"                                     \
    "        COALESCE((SELECT SUM(m.qty_delta) FROM stock_movements m"            \
    "                   WHERE m.warehouse_id = ?1 AND m.batch_id = b.id"          \
    "                     AND m.occurred_at >= COALESCE(s.as_of, '')), 0) AS qty" \
    "   FROM batches b"                                                           \
    "   LEFT JOIN (SELECT batch_id, MAX(as_of) AS as_of, qty_base_units"          \
    "                FROM stock_snapshots WHERE warehouse_id = ?1"                \
    "               GROUP BY batch_id) s ON s.batch_id = b.id"                    \
    "  WHERE b.is_quarantined = 0)"
