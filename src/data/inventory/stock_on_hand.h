#pragma once

// Stock on hand: the pieces of one batch in one warehouse are its newest
// server snapshot there plus the movements recorded there since (a movement
// stamped at the snapshot's very instant counts); a batch without a snapshot
// there has the sum of all its movements there. Nothing else counts: not the
// movements of other warehouses, not a movement's business date. The figure
// may be negative.
//
// "Newest" is the greatest `as_of`, then the greatest `id`, so two snapshots
// of one pair at one instant count once, in every form below: each reads it
// from `stock_newest_snapshots`, which the snapshot triggers keep. A batch
// that has no snapshot takes its summed movements from `stock_totals`, which
// the movement triggers keep.

#include <QString>

#include <cstdint>

namespace velora::db {
class Connection;
}

namespace velora::stock {

// The per-batch form, read on the caller's connection: inside a write
// transaction it is the figure that write may rely on. 0 for a pair that has
// never held stock.
std::int64_t onHand(db::Connection& connection, const QString& warehouseId, const QString& batchId);

// The statement onHand runs: ?1 the warehouse, ?2 the batch; one row, column
// "qty".
extern const char* const kOnHandSql;

}  // namespace velora::stock

// The per-batch form as text, over the parameters W (the warehouse) and B
// (the batch), e.g. VELORA_BATCH_ON_HAND_SELECT("?1", "?2"): one row, column
// "qty". kOnHandSql is this form over ?1 and ?2; a statement that binds other
// values first embeds it as a subquery.
#define VELORA_BATCH_ON_HAND_SELECT(W, B)                                            \
    "WITH s AS MATERIALIZED ("                                                       \
    " SELECT qty_base_units, as_of FROM stock_newest_snapshots"                      \
    "  WHERE warehouse_id = " W " AND batch_id = " B                                 \
    ")"                                                                              \
    " SELECT CASE WHEN NOT EXISTS (SELECT 1 FROM s)"                                 \
    "             THEN COALESCE((SELECT qty FROM stock_totals"                       \
    "                             WHERE warehouse_id = " W " AND batch_id = " B      \
    "), 0)"                                                                          \
    "             ELSE (SELECT qty_base_units FROM s) +"                             \
    "                  COALESCE((SELECT SUM(m.qty_delta) FROM stock_movements m"     \
    "                             WHERE m.warehouse_id = " W " AND m.batch_id = " B  \
    "                               AND m.occurred_at >= (SELECT as_of FROM s)), 0)" \
    "        END AS qty"

// The warehouse-wide form: common table expressions ending in "on_hand"
// (batch_id, product_id, is_quarantined, qty), one row per batch of the
// pharmacy, over the warehouse bound as ?1. Quarantined batches are in it;
// the lists that offer stock leave them out themselves. Use it after "WITH ".
// The helper tables are named "oh_…".
#define VELORA_WAREHOUSE_ON_HAND_CTE                                                         \
    "oh_snap AS MATERIALIZED ("                                                              \
    " SELECT batch_id, as_of, qty_base_units, snapshot_id FROM stock_newest_snapshots"       \
    "  WHERE warehouse_id = ?1),"                                                            \
    " oh_delta AS MATERIALIZED ("                                                            \
    " SELECT sn.batch_id, SUM(m.qty_delta) AS qty FROM oh_snap sn JOIN stock_movements m"    \
    "     ON m.warehouse_id = ?1 AND m.batch_id = sn.batch_id AND m.occurred_at >= sn.as_of" \
    "  GROUP BY sn.batch_id),"                                                               \
    " on_hand AS MATERIALIZED ("                                                             \
    " SELECT b.id AS batch_id, b.product_id, b.is_quarantined,"                              \
    "        CASE WHEN sn.batch_id IS NULL THEN COALESCE(t.qty, 0)"                          \
    "             ELSE sn.qty_base_units + COALESCE(d.qty, 0) END AS qty"                    \
    "   FROM batches b"                                                                      \
    "   LEFT JOIN oh_snap sn ON sn.batch_id = b.id"                                          \
    "   LEFT JOIN oh_delta d ON d.batch_id = b.id"                                           \
    "   LEFT JOIN stock_totals t ON t.warehouse_id = ?1 AND t.batch_id = b.id)"

// The all-warehouses form: common table expressions ending in "pair_on_hand"
// (warehouse_id, batch_id, qty), one row per (warehouse, batch) pair that has
// a snapshot or a movement. No parameters. A pair whose movements all lie
// before its snapshot still has its row: the snapshot boundary sits in the
// join condition. The helper tables are named "pw_…".
#define VELORA_ALL_WAREHOUSES_ON_HAND_CTE                                                   \
    "pw_snap AS MATERIALIZED ("                                                             \
    " SELECT warehouse_id, batch_id, as_of, qty_base_units, snapshot_id"                    \
    "   FROM stock_newest_snapshots),"                                                      \
    " pw_pairs AS ("                                                                        \
    " SELECT warehouse_id, batch_id FROM pw_snap"                                           \
    " UNION SELECT warehouse_id, batch_id FROM stock_totals),"                              \
    " pair_on_hand AS MATERIALIZED ("                                                       \
    " SELECT p.warehouse_id, p.batch_id,"                                                   \
    "        CASE WHEN s.batch_id IS NULL THEN COALESCE(MAX(t.qty), 0)"                     \
    "             ELSE MAX(s.qty_base_units) + COALESCE(SUM(m.qty_delta), 0) END AS qty"    \
    "   FROM pw_pairs p"                                                                    \
    "   LEFT JOIN pw_snap s ON s.warehouse_id = p.warehouse_id AND s.batch_id = p.batch_id" \
    "   LEFT JOIN stock_totals t ON s.batch_id IS NULL"                                     \
    "        AND t.warehouse_id = p.warehouse_id AND t.batch_id = p.batch_id"               \
    "   LEFT JOIN stock_movements m ON s.batch_id IS NOT NULL"                              \
    "        AND m.warehouse_id = p.warehouse_id AND m.batch_id = p.batch_id"               \
    "        AND m.occurred_at >= s.as_of"                                                  \
    "  GROUP BY p.warehouse_id, p.batch_id)"
