#pragma once

// The pieces on hand of every batch not in quarantine in the warehouse ?1:
// its newest snapshot there plus its movements there since. A batch never
// counted there has them all, which the stock totals hold already; only a
// counted batch sums its movements after the count. A common table
// expression "on_hand" (batch_id, product_id, qty) for the stock alerts.
#define VELORA_BATCH_ON_HAND_CTE                                                   \
    "on_hand AS MATERIALIZED ("                                                    \
    " SELECT b.id AS batch_id, b.product_id,"                                      \
    "        CASE WHEN s.as_of IS NULL THEN COALESCE(t.qty, 0)"                    \
    "             ELSE COALESCE(s.qty_base_units, 0) +"                            \
    "                  COALESCE((SELECT SUM(m.qty_delta) FROM stock_movements m"   \
    "                             WHERE m.warehouse_id = ?1 AND m.batch_id = b.id" \
    "                               AND m.occurred_at >= s.as_of), 0) END AS qty"  \
    "   FROM batches b"                                                            \
    "   LEFT JOIN (SELECT batch_id, MAX(as_of) AS as_of, qty_base_units"           \
    "                FROM stock_snapshots WHERE warehouse_id = ?1"                 \
    "               GROUP BY batch_id) s ON s.batch_id = b.id"                     \
    "   LEFT JOIN stock_totals t ON t.warehouse_id = ?1 AND t.batch_id = b.id"     \
    "  WHERE b.is_quarantined = 0)"
