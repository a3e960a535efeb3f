#pragma once

#include "core/database/schema/schema_catalog.h"

#include <string>
#include <vector>

namespace velora::db {

// The capture statements for `tables`, in order: sync_context, its one row,
// outbox and its index, then for every table the DROP/CREATE pairs of its
// "_ins", "_upd" and "_del" triggers (capture triggers for a captured table,
// guards for a pull-only one). Replaying the list is idempotent.
//
// Capture triggers fire only while sync_context.mode is 'local'; they refuse a
// write without a running transaction id and otherwise append the row to the
// outbox under that id. Guards refuse every write while the mode is 'local'.
std::vector<std::string> buildCaptureStatements(const std::vector<TableDef>& tables);

// The capture statements of the synchronised tables (239: sync_context,
// outbox, triggers), built once.
const std::vector<std::string>& captureStatements();

// The json_object(...) expression of the payload of `table`'s new row.
std::string payloadExpression(const TableDef& table);

// Names of every trigger the statements create, in order of first appearance,
// without repeats ("CREATE TRIGGER [IF NOT EXISTS] name", any case).
std::vector<std::string> triggerNamesIn(const std::vector<std::string>& statements);

// The running total of every batch's movements in each warehouse, kept by
// triggers on stock_movements so that reading a warehouse's stock costs a
// row per batch instead of a pass over its whole history.
//
// "stock_totals" (warehouse_id, batch_id, qty) is local: never captured,
// never pulled. Its triggers fire in every sync mode, so a pulled movement
// counts as a local one; an insert adds the row's qty_delta, a delete takes
// it off, an update of the warehouse, the batch or the quantity moves it.
// qty always equals SUM(qty_delta) of the pair's movements (a pair whose
// movements are all gone keeps a row of 0).
//
// The list, in order: the table, then the DROP/CREATE pair of each trigger;
// replaying it is idempotent and leaves the totals as they are.
const std::vector<std::string>& stockTotalStatements();

// Names of the three triggers.
const std::vector<std::string>& stockTotalTriggers();

// Empties the totals and sums them afresh from stock_movements.
inline constexpr const char* kStockTotalsRefillSql =
    "INSERT INTO stock_totals (warehouse_id, batch_id, qty)"
    " SELECT warehouse_id, batch_id, SUM(qty_delta) FROM stock_movements"
    " GROUP BY warehouse_id, batch_id";

// The newest snapshot of every (warehouse, batch) pair, kept by triggers on
// stock_snapshots, so that a warehouse's stock reads one row per batch
// instead of a pass over a year of daily snapshots.
//
// "stock_newest_snapshots" (warehouse_id, batch_id, snapshot_id, as_of,
// qty_base_units) is local: never captured, never pulled. Each write to a
// snapshot looks the pair's newest row up again (the greatest as_of, then
// the greatest id), so the table always holds exactly the newest snapshot of
// every pair that has one, whatever order the rows arrive or change in.
//
// The list, in order: the table, then the DROP/CREATE pair of each trigger;
// replaying it is idempotent.
const std::vector<std::string>& newestSnapshotStatements();

// Names of the three triggers.
const std::vector<std::string>& newestSnapshotTriggers();

// Fills the table afresh from stock_snapshots (after emptying it).
inline constexpr const char* kNewestSnapshotsRefillSql =
    "INSERT INTO stock_newest_snapshots (warehouse_id, batch_id, snapshot_id, as_of,"
    " qty_base_units)"
    " SELECT warehouse_id, batch_id, id, as_of, qty_base_units FROM ("
    "  SELECT warehouse_id, batch_id, id, as_of, qty_base_units, ROW_NUMBER() OVER ("
    "   PARTITION BY warehouse_id, batch_id ORDER BY as_of DESC, id DESC) AS rn"
    "  FROM stock_snapshots) WHERE rn = 1";

}  // namespace velora::db
