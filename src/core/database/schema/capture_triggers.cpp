/*
 * Builds the SQL that makes SQLite itself record or refuse local changes to the synced tables and
 * keep two stock summary tables current. A local write to a captured table fires a trigger that
 * turns the row into JSON and appends it to outbox under the transaction id held in sync_context;
 * on the other synced tables the write is aborted. The stock triggers have no mode condition, so
 * they also follow rows written in apply mode. Nothing is executed here: the builders return
 * ordered statement lists in which each trigger is dropped just before it is created.
 */
#include "core/database/schema/capture_triggers.h"

#include <cctype>
#include <set>
#include <sstream>

namespace velora::db {

namespace {

// In apply mode neither the capture nor the guard triggers act, so rows can be written without
// being queued or refused. If the sync_context row were absent, the comparison would be NULL and
// the triggers would stay silent as well.
const char* const kLocalMode = "(SELECT mode FROM sync_context WHERE id = 1) = 'local'";
const char* const kTxnId = "(SELECT txn_id FROM sync_context WHERE id = 1)";

struct Operation {
    const char* suffix;
    const char* event;
    const char* op;
};
const Operation kOperations[] = {
    {"_ins", "INSERT", "insert"}, {"_upd", "UPDATE", "update"}, {"_del", "DELETE", "delete"}};

std::string captureTrigger(const TableDef& t, const Operation& o) {
    const std::string name = "outbox_" + t.name + o.suffix;
    const bool isDelete = std::string(o.op) == "delete";
    std::string sql = "CREATE TRIGGER " + name + " AFTER " + o.event + " ON " + t.name +
                      " FOR EACH ROW WHEN " + kLocalMode + " BEGIN\n";
    // RAISE(ABORT) undoes the whole offending statement, so a captured row cannot change in local
    // mode without a txn_id to group it under.
    sql += "  SELECT CASE WHEN " + std::string(kTxnId) +
           " IS NULL THEN RAISE(ABORT, 'sync: write to " + t.name +
           " outside a SyncTransaction') END;\n";
    // A delete has no new row, so its key comes from old.id and its payload is NULL. An update
    // stores the full payload as it stands after the write, not just the columns that changed.
    sql += "  INSERT INTO outbox (txn_id, table_name, op, pk, payload) VALUES (" +
           std::string(kTxnId) + ", '" + t.name + "', '" + o.op + "', " +
           (isDelete ? "old.id, NULL" : "new.id, " + payloadExpression(t)) + ");\n";
    sql += "END;";
    return sql;
}

// Fires BEFORE the write and aborts it in local mode, so these tables change only while
// sync_context is in apply mode.
std::string guardTrigger(const TableDef& t, const Operation& o) {
    const std::string name = "readonly_" + t.name + o.suffix;
    return "CREATE TRIGGER " + name + " BEFORE " + o.event + " ON " + t.name +
           " FOR EACH ROW WHEN " + kLocalMode + " BEGIN\n  SELECT RAISE(ABORT, 'sync: " + t.name +
           " is pull-only');\nEND;";
}

}  // namespace

// Builds a json_object call over the trigger's new row, so it fits insert and update triggers
// only. A plain column a and a Json column b give json_object('a', new.a, 'b', json(new.b)).
std::string payloadExpression(const TableDef& table) {
    std::string expr = "json_object(";
    bool first = true;
    for (const auto& c : table.columns) {
        if (c.payload == PayloadRule::Excluded)
            continue;
        // A flag, not the column's position, decides the comma, so leading excluded columns do not
        // leave a stray one.
        if (!first)
            expr += ", ";
        first = false;
        expr += "'" + c.name + "', ";
        // json() embeds stored JSON text as a nested value; without it, {"x":1} would end up in
        // the payload as a quoted string. Text that is not valid JSON makes json() fail, and the
        // write fails with it.
        expr += c.payload == PayloadRule::Json ? "json(new." + c.name + ")" : "new." + c.name;
    }
    expr += ")";
    return expr;
}

std::vector<std::string> buildCaptureStatements(const std::vector<TableDef>& tables) {
    std::vector<std::string> out;
    out.push_back(
        "CREATE TABLE IF NOT EXISTS sync_context (\n"
        "  id INTEGER PRIMARY KEY CHECK (id = 1),\n"
        "  txn_id TEXT,\n"
        "  mode TEXT NOT NULL DEFAULT 'local' CHECK (mode IN ('local', 'apply'))\n"
        ");");
    // Capture and guard triggers read this single row. OR IGNORE leaves the mode and txn_id of an
    // existing row alone when the list is run again.
    out.push_back(
        "INSERT OR IGNORE INTO sync_context (id, txn_id, mode) VALUES (1, NULL, 'local');");
    // AUTOINCREMENT keeps seq from reusing the numbers of deleted rows, so a later capture sorts
    // after earlier ones.
    out.push_back(
        "CREATE TABLE IF NOT EXISTS outbox (\n"
        "  seq INTEGER PRIMARY KEY AUTOINCREMENT,\n"
        "  txn_id TEXT NOT NULL,\n"
        "  table_name TEXT NOT NULL,\n"
        "  op TEXT NOT NULL CHECK (op IN ('insert', 'update', 'delete')),\n"
        "  pk TEXT NOT NULL,\n"
        "  payload TEXT,\n"
        "  created_at TEXT NOT NULL DEFAULT (datetime('now'))\n"
        ");");
    out.push_back("CREATE INDEX IF NOT EXISTS outbox_txn_idx ON outbox (txn_id, seq);");
    // Which rows of a pulled page have local changes waiting: found by key,
    // with the table from the index, however long the outbox has grown.
    out.push_back("CREATE INDEX IF NOT EXISTS outbox_pk_idx ON outbox (pk, table_name);");
    for (const auto& t : tables) {
        const bool captured = t.kind == TableKind::Captured;
        const std::string prefix = captured ? "outbox_" : "readonly_";
        for (const auto& o : kOperations) {
            // The trigger text spells out the table's columns, so it is dropped and rebuilt on
            // each run; IF NOT EXISTS would keep a payload made from an earlier column list.
            out.push_back("DROP TRIGGER IF EXISTS " + prefix + t.name + o.suffix + ";");
            out.push_back(captured ? captureTrigger(t, o) : guardTrigger(t, o));
        }
    }
    return out;
}

const std::vector<std::string>& captureStatements() {
    static const std::vector<std::string> list = buildCaptureStatements(syncedTables());
    return list;
}

// Splits each statement on whitespace and takes the word after CREATE TRIGGER, in any letter case,
// so DROP TRIGGER statements yield nothing. Names keep their order of first appearance, without
// duplicates.
std::vector<std::string> triggerNamesIn(const std::vector<std::string>& statements) {
    std::vector<std::string> names;
    std::set<std::string> seen;
    auto upper = [](std::string w) {
        for (char& ch : w)
            ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        return w;
    };
    for (const auto& sql : statements) {
        std::vector<std::string> words;
        std::istringstream in(sql);
        for (std::string w; in >> w;)
            words.push_back(std::move(w));
        for (std::size_t i = 0; i + 2 < words.size(); ++i) {
            if (upper(words[i]) != "CREATE" || upper(words[i + 1]) != "TRIGGER")
                continue;
            std::size_t at = i + 2;
            if (at + 3 < words.size() && upper(words[at]) == "IF" &&
                upper(words[at + 1]) == "NOT" && upper(words[at + 2]) == "EXISTS") {
                at += 3;
            }
            std::string name;
            for (char ch : words[at]) {
                if (!std::isalnum(static_cast<unsigned char>(ch)) && ch != '_')
                    break;
                name += ch;
            }
            if (!name.empty() && seen.insert(name).second)
                names.push_back(std::move(name));
        }
    }
    return names;
}

namespace {

// Adds `sign` × the row's quantity to its pair, making the pair when new.
std::string stockTotalsAdd(const char* row, const char* sign) {
    // The sign is "" or "-". A pair's first movement creates its row with that quantity; later
    // ones add to it, so a total of 10 with a deleted movement of 4 becomes 10 + (-4) = 6. A pair
    // that reaches 0 keeps its row.
    return std::string("  INSERT INTO stock_totals (warehouse_id, batch_id, qty) VALUES (") + row +
           ".warehouse_id, " + row + ".batch_id, " + sign + row +
           ".qty_delta)\n"
           "    ON CONFLICT (warehouse_id, batch_id) DO UPDATE SET qty = qty + excluded.qty;\n";
}

// Looks the row's pair's newest snapshot up again.
std::string newestSnapshotRefresh(const char* row) {
    const std::string pair =
        std::string("warehouse_id = ") + row + ".warehouse_id AND batch_id = " + row + ".batch_id";
    // The old row goes first because the pair is UNIQUE and the insert would otherwise fail. When
    // the pair has no snapshots left, the SELECT is empty and the pair simply has no row. Equal
    // as_of values are settled by the higher id.
    return "  DELETE FROM stock_newest_snapshots WHERE " + pair +
           ";\n"
           "  INSERT INTO stock_newest_snapshots (warehouse_id, batch_id, snapshot_id, as_of, "
           "qty_base_units)\n"
           "    SELECT warehouse_id, batch_id, id, as_of, qty_base_units FROM stock_snapshots\n"
           "     WHERE " +
           pair + " ORDER BY as_of DESC, id DESC LIMIT 1;\n";
}

}  // namespace

const std::vector<std::string>& newestSnapshotTriggers() {
    static const std::vector<std::string> names = {
        "stock_newest_snapshots_ins", "stock_newest_snapshots_upd", "stock_newest_snapshots_del"};
    return names;
}

const std::vector<std::string>& newestSnapshotStatements() {
    static const std::vector<std::string> list = [] {
        std::vector<std::string> out;
        out.push_back(
            "CREATE TABLE IF NOT EXISTS stock_newest_snapshots (\n"
            "  warehouse_id TEXT NOT NULL,\n"
            "  batch_id TEXT NOT NULL,\n"
            "  snapshot_id TEXT NOT NULL,\n"
            "  as_of TEXT,\n"
            "  qty_base_units INTEGER,\n"
            "  UNIQUE (warehouse_id, batch_id)\n"
            ");");
        out.push_back("DROP TRIGGER IF EXISTS stock_newest_snapshots_ins;");
        out.push_back(
            "CREATE TRIGGER stock_newest_snapshots_ins AFTER INSERT ON stock_snapshots "
            "FOR EACH ROW BEGIN\n" +
            newestSnapshotRefresh("new") + "END;");
        out.push_back("DROP TRIGGER IF EXISTS stock_newest_snapshots_upd;");
        // An update may move a snapshot to another pair, so both the old and the new pair are
        // looked up again; when the pair is unchanged, the second pass gives the same row.
        out.push_back(
            "CREATE TRIGGER stock_newest_snapshots_upd AFTER UPDATE ON stock_snapshots "
            "FOR EACH ROW BEGIN\n" +
            newestSnapshotRefresh("old") + newestSnapshotRefresh("new") + "END;");
        out.push_back("DROP TRIGGER IF EXISTS stock_newest_snapshots_del;");
        out.push_back(
            "CREATE TRIGGER stock_newest_snapshots_del AFTER DELETE ON stock_snapshots "
            "FOR EACH ROW BEGIN\n" +
            newestSnapshotRefresh("old") + "END;");
        return out;
    }();
    return list;
}

const std::vector<std::string>& stockTotalTriggers() {
    static const std::vector<std::string> names = {"stock_totals_ins", "stock_totals_upd",
                                                   "stock_totals_del"};
    return names;
}

// Creates the running totals table and the triggers that maintain it; movements already stored are
// not summed by these statements.
const std::vector<std::string>& stockTotalStatements() {
    static const std::vector<std::string> list = [] {
        std::vector<std::string> out;
        out.push_back(
            "CREATE TABLE IF NOT EXISTS stock_totals (\n"
            "  warehouse_id TEXT NOT NULL,\n"
            "  batch_id TEXT NOT NULL,\n"
            "  qty INTEGER NOT NULL DEFAULT 0,\n"
            "  UNIQUE (warehouse_id, batch_id)\n"
            ");");
        out.push_back("DROP TRIGGER IF EXISTS stock_totals_ins;");
        out.push_back(
            "CREATE TRIGGER stock_totals_ins AFTER INSERT ON stock_movements "
            "FOR EACH ROW BEGIN\n" +
            stockTotalsAdd("new", "") + "END;");
        out.push_back("DROP TRIGGER IF EXISTS stock_totals_upd;");
        // Takes the old quantity out before adding the new one: changing 5 to 8 in the same pair
        // nets +3, while moving the row to another pair takes 5 from the first and gives 8 to the
        // second. Updates that set none of the three listed columns do not fire it.
        out.push_back(
            "CREATE TRIGGER stock_totals_upd AFTER UPDATE OF warehouse_id, batch_id, "
            "qty_delta ON stock_movements FOR EACH ROW BEGIN\n" +
            stockTotalsAdd("old", "-") + stockTotalsAdd("new", "") + "END;");
        out.push_back("DROP TRIGGER IF EXISTS stock_totals_del;");
        out.push_back(
            "CREATE TRIGGER stock_totals_del AFTER DELETE ON stock_movements "
            "FOR EACH ROW BEGIN\n" +
            stockTotalsAdd("old", "-") + "END;");
        return out;
    }();
    return list;
}

}  // namespace velora::db
