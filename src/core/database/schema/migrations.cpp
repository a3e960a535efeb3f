/*
 * Brings a database file from the schema version it records up to the newest one, inside a single
 * transaction. runMigrations reads the highest id in _migrations, runs the listed steps above it
 * in order and records each one after it has run. The steps draw on the current table, index and
 * trigger lists, not on those of their own version, so a step may find its column or value already
 * there; the helpers therefore look at what the file holds before changing it. A step that changes
 * a captured table has to be followed by a replay of the triggers.
 */
#include "core/database/schema/migrations.h"

#include "core/database/connection.h"
#include "core/database/database_error.h"
#include "core/database/schema/capture_triggers.h"
#include "core/database/schema/schema_catalog.h"
#include "core/database/statement.h"
#include "core/database/transaction.h"
#include "core/utils/clock.h"
#include "core/utils/instant_text.h"
#include "core/utils/logger.h"

#include <sqlcipher/sqlite3.h>

#include <utility>

namespace velora::db {

namespace {

const Logger& migrationsLog() {
    static const Logger logger("db");
    return logger;
}

// Has to equal the version of the last entry in buildMigrations(). latestSchemaVersion() reports
// this number while runMigrations takes its target from the list, so a version added without
// raising it leaves the two disagreeing.
constexpr int kLatest = 41;

using ColumnMap =
    std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>>;
using CheckMap = std::vector<std::pair<std::string, std::string>>;

QString q(const std::string& s) {
    return QString::fromStdString(s);
}
QString n(long long v) {
    return QString::number(v);
}

void runAll(Connection& db, const std::vector<std::string>& statements) {
    for (const auto& sql : statements)
        db.exec(sql);
}

// The name is compared with case, as SQLite's = does for text, so a table asked for in another
// spelling counts as absent and callers skip its triggers or indexes.
bool tableExists(Connection& db, const std::string& table) {
    return db
        .queryValue("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?",
                    {QString::fromStdString(table)})
        .has_value();
}

// Replays the capture statements. The triggers of a table that a later
// version creates are left out: on a file from before that version the CREATE
// TRIGGER would fail with "no such table", and the version that creates the
// table replays the list again.
void runCapture(Connection& db) {
    const auto& statements = captureStatements();
    const auto& tables = syncedTables();
    // Relies on the list ending in exactly six statements per table, in the order of
    // syncedTables(). With 22 statements and 3 tables, head is 22 - 18 = 4, and table 1 owns
    // statements 10 to 15. A seventh statement per table, or another order, would run one table's
    // triggers under another's existence test.
    const std::size_t head = statements.size() - 6 * tables.size();
    for (std::size_t i = 0; i < head; ++i)
        db.exec(statements[i]);
    for (std::size_t t = 0; t < tables.size(); ++t) {
        if (!tableExists(db, tables[t].name))
            continue;
        // Only the table is tested, not its columns: SQLite does not resolve the columns a trigger
        // body names until the trigger fires. These triggers may thus name a column that a later
        // version adds, so a step must not write to a captured table in between while they stand.
        for (std::size_t k = 0; k < 6; ++k)
            db.exec(statements[head + 6 * t + k]);
    }
    // The stock totals' triggers go and come back with the others once the
    // version that keeps the totals has run; before it they do not exist.
    if (tableExists(db, "stock_totals"))
        runAll(db, stockTotalStatements());
    // Absent until version 39 has run, so earlier replays pass over it.
    if (tableExists(db, "stock_newest_snapshots"))
        runAll(db, newestSnapshotStatements());
}
// Runs the index statements. Like the triggers, the index of a table that a
// later version creates, or over a column that a later version adds, is left
// out (its CREATE INDEX would fail with "no such table" or "no such column"
// on an old file); the version that creates the table or adds the column runs
// the list again, and so does every version since.
void runIndexes(Connection& db) {
    // Versions 1 and 4 both run this list on a fresh file, so each statement has to tolerate an
    // index that already exists.
    for (const auto& sql : indexStatements()) {
        // Cuts the table and columns out of the text. In "CREATE INDEX i ON kits (a, b)" the " ON
        // " is at 14 and the " (" at 22, so the table is the 22 - 14 - 4 = 4 characters from 18,
        // "kits", and the columns are the text between the parentheses, "a, b".
        const auto on = sql.find(" ON ");
        const auto open = on == std::string::npos ? on : sql.find(" (", on);
        // A statement without this shape cannot be checked against the file, so it runs as it is.
        if (open == std::string::npos) {
            db.exec(sql);
            continue;
        }
        const std::string table = sql.substr(on + 4, open - on - 4);
        if (!tableExists(db, table))
            continue;
        const auto close = sql.find(')', open);
        const QSet<QString> present = columnsOf(db, table);
        bool complete = true;
        // Each term has to be a bare column name. A term such as "a DESC" or an expression matches
        // no column, and the index would be left out without an error.
        for (const QString& column :
             q(sql.substr(open + 2, close - open - 2)).split(QLatin1Char(','))) {
            if (!present.contains(column.trimmed()))
                complete = false;
        }
        if (complete)
            db.exec(sql);
    }
}

// Runs the statements of `list` that contain `needle`.
void runContaining(Connection& db, const std::vector<std::string>& list,
                   const std::string& needle) {
    // A plain substring match: a needle that is also part of a longer name picks up the statements
    // of that name too, so callers pass text that is distinctive within the list.
    for (const auto& sql : list) {
        if (sql.find(needle) != std::string::npos)
            db.exec(sql);
    }
}

// Creates `table` from its current definition, then its indexes.
void createTable(Connection& db, const std::string& table) {
    db.exec(definitionOf(table));
    // The " ON " before and the " (" after pin the whole table name, so a table whose name merely
    // begins the same way is not matched. No column check as in runIndexes is needed, because the
    // current definition is what the indexes are written against.
    runContaining(db, indexStatements(), " ON " + table + " (");
}

// A rebuild copies rows into a fresh table with no trigger standing, so the
// stock totals stay as they were.
void dropAllTriggers(Connection& db) {
    // IF EXISTS matters here: the names come from the current list, and an older file lacks the
    // triggers of tables that later versions create.
    for (const auto& name : triggerNamesIn(captureStatements())) {
        db.exec("DROP TRIGGER IF EXISTS " + name);
    }
    for (const auto& name : stockTotalTriggers())
        db.exec("DROP TRIGGER IF EXISTS " + name);
}

// Counts only the columns really added, which is what the log lines report. If a file already has
// two of the six columns of version 5, the result is 4.
int addColumns(Connection& db, const ColumnMap& map) {
    int added = 0;
    for (const auto& [table, columns] : map) {
        for (const auto& [column, declaration] : columns) {
            if (addColumn(db, table, column, declaration))
                ++added;
        }
    }
    return added;
}

// The CREATE text as SQLite keeps it, which is the only place a CHECK list can be read from. Empty
// when the table does not exist, which the rebuild takes as nothing to do.
std::string storedCreateSql(Connection& db, const std::string& table) {
    auto v = db.queryValue("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?",
                           {QString::fromStdString(table)});
    if (!v || !std::holds_alternative<QString>(*v))
        return {};
    return std::get<QString>(*v).toStdString();
}

// Copies each table of `map` whose stored definition lacks its CHECK value
// into a fresh table of the current definition, keeping every shared column.
// Triggers are dropped before the first rename (a trigger naming a column the
// old table lacks would make SQLite refuse the rename) and, like the indexes
// that went with the old tables, come back once the last table is copied.
int rebuildForWidenedChecks(Connection& db, int version, const CheckMap& map) {
    // Stays 0 when every table already allows its value, and then triggers and indexes are left
    // untouched. Callers that need a replay for another reason have to run it themselves.
    int rebuilt = 0;
    for (const auto& [table, value] : map) {
        const std::string stored = storedCreateSql(db, table);
        if (stored.empty())
            continue;
        // Appended piecewise: GCC 12 at -O3 warns falsely on "'" + value + "'".
        std::string quoted(1, '\'');
        // The quotes make the test match a whole value: 'below_cost' is not found inside
        // 'approve_below_cost', though the bare word would be.
        quoted.append(value).push_back('\'');
        if (stored.find(quoted) != std::string::npos)
            continue;
        // Done once, at the first table that really needs rebuilding; the matching replay is after
        // the loop.
        if (rebuilt == 0)
            dropAllTriggers(db);
        const std::string& definition = definitionOf(table);
        const std::string old = table + "_v" + std::to_string(version) + "_old";
        // The version goes into the interim name, for example role_permissions_v6_old. Renaming
        // first frees the real name, so the definition can run unchanged.
        db.exec("ALTER TABLE " + table + " RENAME TO " + old);
        db.exec(definition);
        // Only columns present on both sides are copied. A column that only the new definition has
        // takes its default, so a NOT NULL column there needs one; a column that only the old
        // table has is dropped with its data.
        const QSet<QString> fresh = columnsOf(db, table);
        std::string columns;
        {
            // The inner scope ends this statement before the old table is dropped, since SQLite
            // refuses DROP TABLE while a read is open.
            Statement info = db.prepare("PRAGMA table_info(" + old + ")");
            while (info.step()) {
                const QString name = info.columnText("name");
                if (!fresh.contains(name))
                    continue;
                if (!columns.empty())
                    columns += ", ";
                columns.push_back('"');
                columns.append(name.toStdString()).push_back('"');
            }
        }
        // The same named list on both sides pairs the columns by name, so the two tables may hold
        // them in a different order.
        db.exec("INSERT INTO " + table + " (" + columns + ") SELECT " + columns + " FROM " + old);
        // The old indexes followed the renamed table and kept their names, so those names are free
        // only after this drop. That is why runIndexes waits until the loop is done.
        db.exec("DROP TABLE " + old);
        ++rebuilt;
    }
    if (rebuilt > 0) {
        runIndexes(db);
        runCapture(db);
    }
    return rebuilt;
}

// Returns a plain char pointer, so the message it is joined to has to start from a QString; two
// char pointers cannot be added.
const char* addedOr(bool added, const char* otherwise) {
    return added ? "added" : otherwise;
}

// Entries have to be pushed in ascending version order, since runMigrations takes the last one as
// its target. The lambdas outlive this function, so captureCount is captured by value.
std::vector<Migration> buildMigrations() {
    const QString captureCount = n(static_cast<long long>(captureStatements().size()));
    std::vector<Migration> m;
    m.push_back({1, [](Connection& db) {
                     // Runs the definitions as they stand now, so a new file starts with columns
                     // and CHECK values that later versions introduce. Those versions still run on
                     // it, which is why they go through addColumn and the test of the stored
                     // definition.
                     runAll(db, tableDefinitions());
                     runIndexes(db);
                     runAll(db, localStatements());
                     runCapture(db);
                     migrationsLog().info("Local schema v1: " + n(tableDefinitions().size()) +
                                          " synced tables, 5 local-only, " +
                                          n(indexStatements().size()) + " indexes");
                 }});
    m.push_back({2, [](Connection& db) {
                     // A plain ALTER without a look at the table first: SQLite refuses a column
                     // that exists, so nothing that runs before this on a fresh file may create
                     // sync_cursor with pushed_at. The two columns of version 3 follow the same
                     // rule.
                     db.exec("ALTER TABLE sync_cursor ADD COLUMN pushed_at TEXT");
                     migrationsLog().info("Local schema v2: sync_cursor.pushed_at");
                 }});
    m.push_back({3, [](Connection& db) {
                     db.exec("ALTER TABLE sync_failures ADD COLUMN resolved_at TEXT");
                     db.exec("ALTER TABLE sync_failures ADD COLUMN resolution TEXT");
                     migrationsLog().info(
                         "Local schema v3: sync_failures.resolved_at, .resolution");
                 }});
    m.push_back({4, [](Connection& db) {
                     runIndexes(db);
                     migrationsLog().info("Local schema v4: " + n(indexStatements().size()) +
                                          " indexes ensured");
                 }});
    m.push_back({5, [captureCount](Connection& db) {
                     // SQLite adds a NOT NULL column only with a default that is not NULL, and
                     // existing rows read that default.
                     const int added = addColumns(
                         db, {{"pharmacies",
                               {{"low_stock_floor_units", "INTEGER NOT NULL DEFAULT 0"},
                                {"expiry_warning_days", "INTEGER NOT NULL DEFAULT 90"},
                                {"debt_overdue_days", "INTEGER NOT NULL DEFAULT 30"},
                                {"default_payment_method", "TEXT NOT NULL DEFAULT 'cash'"},
                                {"group_thousands", "INTEGER NOT NULL DEFAULT 1"}}},
                              {"products", {{"notes", "TEXT"}}}});
                     // The triggers already in the file build their payload without the new
                     // columns. Replaying the DROP/CREATE pairs is what gets these columns into
                     // the outbox; the later versions that add a column to a synchronised table
                     // replay for the same reason.
                     runCapture(db);
                     migrationsLog().info("Local schema v5: " + n(added) +
                                          " column(s) added for migration 0029, " + captureCount +
                                          " capture statements replayed");
                 }});
    m.push_back({6, [](Connection& db) {
                     const int rebuilt =
                         rebuildForWidenedChecks(db, 6,
                                                 {{"document_overrides", "below_cost"},
                                                  {"role_permissions", "approve_below_cost"}});
                     migrationsLog().info(
                         "Local schema v6: " + n(rebuilt) +
                         " table(s) rebuilt for the below_cost enum values of migrations "
                         "0030/0031");
                 }});
    m.push_back({7, [](Connection& db) {
                     // Runs the whole local list again to get one new table, so its other
                     // statements have to tolerate what version 1 created.
                     runAll(db, localStatements());
                     migrationsLog().info("Local schema v7: parked_bills");
                 }});
    m.push_back({8, [](Connection& db) {
                     const int rebuilt =
                         rebuildForWidenedChecks(db, 8,
                                                 {{"document_overrides", "discount_over_ceiling"},
                                                  {"role_permissions", "approve_discount"}});
                     // Needed where the table already allowed approve_discount and was not
                     // rebuilt. A rebuilt table has the current definition, and addColumn leaves a
                     // column that is already there alone.
                     addColumn(db, "role_permissions", "ceiling_pct", "INTEGER");
                     migrationsLog().info(
                         "Local schema v8: " + n(rebuilt) +
                         " table(s) rebuilt for the discount enum values of migrations "
                         "0033/0034");
                 }});
    m.push_back({9, [](Connection& db) {
                     createTable(db, "profile_permissions");
                     // Picks the statements that mention this table instead of replaying the full
                     // list, as no other table changed.
                     runContaining(db, captureStatements(), "profile_permissions");
                     migrationsLog().info(
                         "Local schema v9: profile_permissions created for migration 0036");
                 }});
    m.push_back({10, [](Connection& db) {
                     addColumn(db, "products", "expiry_alert_days", "INTEGER NOT NULL DEFAULT 30");
                     runCapture(db);
                     migrationsLog().info(
                         "Local schema v10: products.expiry_alert_days added for migration "
                         "0038");
                 }});
    m.push_back({11, [](Connection& db) {
                     createTable(db, "dosage_forms");
                     runContaining(db, captureStatements(), "dosage_forms");
                     migrationsLog().info(
                         "Local schema v11: dosage_forms created for migration 0039");
                 }});
    m.push_back({12, [](Connection& db) {
                     addColumn(db, "sync_failures", "refused_table", "TEXT");
                     migrationsLog().info("Local schema v12: sync_failures.refused_table");
                 }});
    m.push_back({13, [](Connection& db) {
                     createTable(db, "reps");
                     createTable(db, "rep_bonus_commitments");
                     createTable(db, "rep_bonus_entries");
                     addColumn(db, "invoices", "rep_id", "TEXT");
                     runCapture(db);
                     migrationsLog().info(
                         "Local schema v13: 3 tables and invoices.rep_id for migration 0042");
                 }});
    m.push_back({14, [](Connection& db) {
                     const int rebuilt =
                         rebuildForWidenedChecks(db, 14,
                                                 {{"role_permissions", "write_off_rep_bonus"},
                                                  {"profile_permissions", "write_off_rep_bonus"}});
                     migrationsLog().info(
                         "Local schema v14: " + n(rebuilt) +
                         " table(s) rebuilt for the write_off_rep_bonus value of migrations "
                         "0043/0044");
                 }});
    m.push_back(
        {15, [](Connection& db) {
             const int rebuilt = rebuildForWidenedChecks(
                 db, 15,
                 {{"cash_ledger", "rep_bonus_cash_in"}, {"rep_bonus_commitments", "outside"}});
             addColumn(db, "day_closures", "rep_bonus_cash_iqd", "INTEGER NOT NULL DEFAULT 0");
             // The replay inside the rebuild came before day_closures gained its column, and did
             // not happen at all if nothing was rebuilt, so it is run here in any case.
             runCapture(db);
             migrationsLog().info("Local schema v15: " + n(rebuilt) +
                                  " table(s) rebuilt and day_closures.rep_bonus_cash_iqd added for "
                                  "migrations 0046/0047");
         }});
    m.push_back(
        {16, [](Connection& db) {
             const auto id = stampTenantFromExistingData(db);
             migrationsLog().info(
                 id ? "Local schema v16: this database belongs to pharmacy " + *id
                    : QStringLiteral("Local schema v16: no single pharmacy row, left unstamped"));
         }});
    m.push_back({17, [](Connection& db) {
                     addColumn(db, "day_closures", "closing_float_iqd",
                               "INTEGER NOT NULL DEFAULT 0");
                     runCapture(db);
                     migrationsLog().info(
                         "Local schema v17: day_closures.closing_float_iqd added for "
                         "migration 0055");
                 }});
    m.push_back(
        {18, [](Connection& db) {
             const int rebuilt = rebuildForWidenedChecks(
                 db, 18, {{"role_permissions", "move_cash"}, {"profile_permissions", "move_cash"}});
             migrationsLog().info("Local schema v18: " + n(rebuilt) +
                                  " table(s) rebuilt for the move_cash permission of migrations "
                                  "0056/0057");
         }});
    m.push_back({19, [captureCount](Connection& db) {
                     // Changes no table. Files keep the trigger text they were created with, so a
                     // change in how the payload is built reaches them only by a replay in a new
                     // version.
                     runCapture(db);
                     migrationsLog().info(
                         "Local schema v19: " + captureCount +
                         " capture statement(s) replayed — JSON columns are no longer "
                         "quoted");
                 }});
    m.push_back(
        {20, [](Connection& db) {
             createTable(db, "kits");
             createTable(db, "kit_items");
             // The new tables are created first, so a replay inside the rebuild already finds
             // them. The runCapture below covers the file where no rebuild is needed.
             const int rebuilt = rebuildForWidenedChecks(
                 db, 20,
                 {{"role_permissions", "manage_kits"}, {"profile_permissions", "manage_kits"}});
             runCapture(db);
             migrationsLog().info("Local schema v20: kits and kit_items created, " + n(rebuilt) +
                                  " table(s) rebuilt for the manage_kits permission of 0061/0062");
         }});
    m.push_back({21, [](Connection& db) {
                     const int added = addColumns(
                         db, {{"products",
                               {{"units_per_strip", "INTEGER NOT NULL DEFAULT 1"},
                                {"box_price_iqd", "INTEGER"},
                                {"piece_price_iqd", "INTEGER"}}},
                              {"pharmacies", {{"piece_margin_pct", "INTEGER NOT NULL DEFAULT 25"}}},
                              {"invoice_items",
                               {{"unit_factor", "INTEGER"},
                                {"unit_name_snapshot", "TEXT"},
                                {"gross_iqd", "INTEGER"}}}});
                     runCapture(db);
                     migrationsLog().info("Local schema v21: " + n(added) +
                                          " column(s) added for migration 0063");
                 }});
    // Recorded like every other version; it has nothing to change locally.
    m.push_back({22, [](Connection&) {}});
    m.push_back({23, [](Connection& db) {
                     createTable(db, "price_changes");
                     createTable(db, "login_events");
                     runCapture(db);
                     migrationsLog().info(
                         "Local schema v23: price_changes and login_events created");
                 }});
    m.push_back({24, [](Connection& db) {
                     const int rebuilt =
                         rebuildForWidenedChecks(db, 24,
                                                 {{"role_permissions", "view_audit_log"},
                                                  {"profile_permissions", "view_audit_log"}});
                     runCapture(db);
                     migrationsLog().info(
                         "Local schema v24: " + n(rebuilt) +
                         " table(s) rebuilt for the view_audit_log permission of 0069/0070");
                 }});
    m.push_back({25, [](Connection& db) {
                     const bool added = addColumn(db, "products", "search_aliases", "TEXT");
                     createTable(db, "generic_aliases");
                     runCapture(db);
                     migrationsLog().info(QStringLiteral("Local schema v25: search_aliases ") +
                                          addedOr(added, "already present") +
                                          ", generic_aliases ready");
                 }});
    m.push_back({26, [](Connection& db) {
                     const bool added = addColumn(db, "products", "reference_cost_iqd", "INTEGER");
                     runCapture(db);
                     migrationsLog().info(QStringLiteral("Local schema v26: reference_cost_iqd ") +
                                          addedOr(added, "already present"));
                 }});
    m.push_back({27, [](Connection& db) {
                     // One value stands for the whole change, because the rebuild takes the
                     // current definition with all its values. A file rebuilt here gets 'gummy' as
                     // well, so version 28 then finds it in the stored text and rebuilds nothing.
                     const int rebuilt = rebuildForWidenedChecks(db, 27, {{"products", "lotion"}});
                     migrationsLog().info(
                         "Local schema v27: " + n(rebuilt) +
                         " table(s) rebuilt for the lotion and lozenge dosage forms of 0075");
                 }});
    m.push_back({28, [](Connection& db) {
                     const int rebuilt = rebuildForWidenedChecks(db, 28, {{"products", "gummy"}});
                     migrationsLog().info("Local schema v28: " + n(rebuilt) +
                                          " table(s) rebuilt for the gummy dosage form of 0077");
                 }});
    m.push_back({29, [](Connection& db) {
                     createTable(db, "pack_corrections");
                     runCapture(db);
                     migrationsLog().info("Local schema v29: pack_corrections ready");
                 }});
    m.push_back({30, [](Connection& db) {
                     const bool added = addColumn(db, "invoices", "supplier_doc_part",
                                                  "INTEGER NOT NULL DEFAULT 1");
                     // Has to follow addColumn: runIndexes leaves out an index over a column the
                     // table does not have yet.
                     runIndexes(db);
                     runCapture(db);
                     migrationsLog().info(QStringLiteral("Local schema v30: supplier_doc_part ") +
                                          addedOr(added, "already present"));
                 }});
    m.push_back({31, [](Connection& db) {
                     createTable(db, "document_edits");
                     runCapture(db);
                     migrationsLog().info("Local schema v31: document_edits ready");
                 }});
    m.push_back({32, [](Connection& db) {
                     // From here on the capture triggers are gone whether or not a table gets
                     // rebuilt, so the runCapture at the end of this step must not depend on the
                     // number rebuilt.
                     dropAllTriggers(db);
                     const bool returnReason = addColumn(db, "invoices", "return_reason");
                     const bool reverses = addColumn(db, "cash_ledger", "reverses_entry_id");
                     const int rebuilt =
                         rebuildForWidenedChecks(db, 32,
                                                 {{"role_permissions", "void_purchase_return"},
                                                  {"profile_permissions", "void_purchase_return"}});
                     runIndexes(db);
                     runCapture(db);
                     migrationsLog().info(
                         "Local schema v32: " + n(rebuilt) +
                         " table(s) rebuilt for the void permissions; return_reason " +
                         addedOr(returnReason, "present") + ", reverses_entry_id " +
                         addedOr(reverses, "present"));
                 }});
    m.push_back(
        {33, [](Connection& db) {
             // The covering index replaces its three-column prefix, which
             // served no query the wider one does not.
             db.exec("DROP INDEX IF EXISTS lidx_stock_movements_warehouse_id_batch_id_occurred_at");
             runIndexes(db);
             migrationsLog().info(
                 "Local schema v33: stock movements indexed by warehouse and batch with "
                 "their quantities");
         }});
    m.push_back({34, [](Connection& db) {
                     // Runs the index statement alone and leaves the triggers as they stand.
                     runContaining(db, captureStatements(), "outbox_pk_idx");
                     migrationsLog().info("Local schema v34: outbox indexed by row key");
                 }});
    m.push_back({35, [](Connection& db) {
                     runIndexes(db);
                     migrationsLog().info(
                         "Local schema v35: invoices indexed by time, parent and number, "
                         "invoice items by parent item");
                 }});
    m.push_back({36, [](Connection& db) {
                     // The covering index replaces its one-column prefix, which
                     // served no query the wider one does not.
                     db.exec("DROP INDEX IF EXISTS lidx_cash_ledger_shift_id");
                     runIndexes(db);
                     migrationsLog().info(
                         "Local schema v36: cash entries indexed by shift with their types and "
                         "amounts, invoices by shift with their types and states");
                 }});
    m.push_back({37, [](Connection& db) {
                     // Creates the table and its triggers before the sums are taken. The refill
                     // reads stock_movements and writes only stock_totals, so it does not fire
                     // those triggers.
                     runAll(db, stockTotalStatements());
                     // The refill is a plain INSERT of full sums and expects an empty table. A
                     // pair with movements of 10 and -3 gets one row of 7; a row left from before
                     // would clash with it or count the pair twice.
                     db.exec("DELETE FROM stock_totals");
                     db.exec(kStockTotalsRefillSql);
                     const auto pairs = db.queryValue("SELECT count(*) FROM stock_totals");
                     migrationsLog().info("Local schema v37: stock kept per warehouse and batch, " +
                                          n(pairs && std::holds_alternative<std::int64_t>(*pairs)
                                                ? std::get<std::int64_t>(*pairs)
                                                : 0) +
                                          " pair(s) summed");
                 }});
    m.push_back({38, [](Connection& db) {
                     runIndexes(db);
                     migrationsLog().info(
                         "Local schema v38: cash entries indexed by type and business date, "
                         "and by the expense they reverse");
                 }});
    m.push_back({39, [](Connection& db) {
                     runAll(db, newestSnapshotStatements());
                     db.exec("DELETE FROM stock_newest_snapshots");
                     // Keeps the first row of each pair by as_of, then id, both descending. Of
                     // snapshots a (1 May), b (2 May) and c (2 May), the row for c goes in.
                     db.exec(kNewestSnapshotsRefillSql);
                     const auto pairs =
                         db.queryValue("SELECT count(*) FROM stock_newest_snapshots");
                     migrationsLog().info(
                         "Local schema v39: the newest snapshot kept per warehouse and batch, " +
                         n(pairs && std::holds_alternative<std::int64_t>(*pairs)
                               ? std::get<std::int64_t>(*pairs)
                               : 0) +
                         " pair(s) found");
                 }});
    m.push_back({40, [](Connection& db) {
                     // The covering index replaces its one-column prefix, which
                     // served no query the wider one does not.
                     db.exec("DROP INDEX IF EXISTS lidx_invoice_items_invoice_id");
                     runIndexes(db);
                     migrationsLog().info(
                         "Local schema v40: document edits indexed by document, field and time, "
                         "invoice items by invoice with their quantities");
                 }});
    m.push_back({41, [](Connection& db) {
                     // The covering indexes replace their prefixes, which served
                     // no query the wider ones do not.
                     db.exec("DROP INDEX IF EXISTS lidx_party_ledger_party_kind_party_id");
                     db.exec("DROP INDEX IF EXISTS lidx_invoices_business_date");
                     runIndexes(db);
                     migrationsLog().info(
                         "Local schema v41: the party ledger indexed in ledger order with its "
                         "amounts, invoices by customer and by business date with their totals, "
                         "cash entries by business date and by the entry they reverse, stock "
                         "movements by business date");
                 }});
    return m;
}

// json_object takes a key and a value for each column, so a payload of 64 columns needs 128
// arguments and would not fit a limit of 127. Checking up front turns a failure at the first
// captured write into a clear error before anything in the file is changed.
void checkFunctionArgumentLimit(Connection& db) {
    // A limit of -1 asks for the current value and leaves it unchanged.
    const int allowed = sqlite3_limit(db.handle(), SQLITE_LIMIT_FUNCTION_ARG, -1);
    const int needed = widestPayloadArguments();
    if (allowed < needed) {
        const std::string message = "SQLite allows " + std::to_string(allowed) +
                                    " function arguments; the capture triggers need " +
                                    std::to_string(needed);
        migrationsLog().severe(q(message));
        throw MigrationError(message);
    }
}

}  // namespace

const std::vector<Migration>& migrations() {
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const std::vector<Migration> list = buildMigrations();
    return list;
}

int latestSchemaVersion() {
    return kLatest;
}

int schemaVersion(Connection& db) {
    try {
        // On an empty table MAX gives NULL, which is not an integer, so the result is 0, the same
        // as for a file without the table.
        auto v = db.queryValue("SELECT MAX(id) FROM _migrations");
        if (v && std::holds_alternative<std::int64_t>(*v)) {
            return static_cast<int>(std::get<std::int64_t>(*v));
        }
    } catch (const DatabaseError&) {
        // No _migrations table: a file no run has touched.
    }
    return 0;
}

void runMigrations(Connection& db) {
    runMigrations(db, migrations());
}

void runMigrations(Connection& db, const std::vector<Migration>& list) {
    checkFunctionArgumentLimit(db);
    // The rebuilds drop tables. With row-by-row deletes on (the pool's write
    // connection), the authorizer answers IGNORE to the DELETE that DROP TABLE
    // is checked against, and SQLite then skips the drop without an error.
    struct RowByRowOff {
        // Declared before the transaction and so destroyed after it, whether the run commits or
        // throws. The destructor derives the setting from isWriter() and does not restore a
        // remembered value.
        Connection& db;
        explicit RowByRowOff(Connection& c) : db(c) { db.setDeletesRowByRow(false); }
        ~RowByRowOff() { db.setDeletesRowByRow(db.isWriter()); }
    } rowByRowOff(db);
    // With an empty list the target is 0, so a file with any version recorded is refused below.
    const int latest = list.empty() ? 0 : list.back().version;
    // One transaction spans all steps and their _migrations rows. A step that throws leaves before
    // the commit, so the file does not end up between two versions.
    Transaction tx(db);
    // Has to come before schemaVersion and the inserts below; IF NOT EXISTS lets it run on every
    // start.
    db.exec(
        "CREATE TABLE IF NOT EXISTS _migrations (id INTEGER PRIMARY KEY, down_migrations TEXT)");
    const int current = schemaVersion(db);
    if (current > latest) {
        // No version records a way back (down_migrations is always NULL).
        throw MigrationError("No down migration found from " + std::to_string(current) + " to " +
                             std::to_string(latest));
    }
    for (const auto& m : list) {
        // Compares with the highest recorded id, read once before the loop, not with the set of
        // ids. A version inserted below that number would never run on such a file, so new
        // versions go at the end.
        if (m.version <= current)
            continue;
        // The step comes first and its row second, so a recorded version is one whose step has
        // returned.
        m.step(db);
        db.exec("INSERT INTO _migrations (id, down_migrations) VALUES (?, NULL)",
                {static_cast<std::int64_t>(m.version)});
    }
    tx.commit();
}

QSet<QString> columnsOf(Connection& db, const std::string& table) {
    QSet<QString> names;
    Statement info = db.prepare("PRAGMA table_info(" + table + ")");
    while (info.step())
        names.insert(info.columnText("name"));
    return names;
}

// Returns whether the column was really added, so it can be run on a file that has it already. The
// table itself has to exist: for a missing one columnsOf is empty, and the ALTER then fails.
bool addColumn(Connection& db, const std::string& table, const std::string& column,
               const std::string& declaration) {
    if (columnsOf(db, table).contains(q(column)))
        return false;
    db.exec("ALTER TABLE " + table + " ADD COLUMN " + column + " " + declaration);
    return true;
}

// Records which pharmacy the file belongs to, but only when its data leaves no choice. An id that
// is already stored wins and is returned without looking at the pharmacies table.
std::optional<QString> stampTenantFromExistingData(Connection& db) {
    auto stamped = db.queryValue("SELECT value FROM device_state WHERE id = ?",
                                 {QStringLiteral("pharmacy_id")});
    if (stamped && std::holds_alternative<QString>(*stamped))
        return std::get<QString>(*stamped);
    std::vector<QString> ids;
    {
        // Two rows are enough to tell a single pharmacy from several, so no more are read. The
        // scope ends the read before the insert.
        Statement rows = db.prepare("SELECT id FROM pharmacies LIMIT 2");
        while (rows.step())
            ids.push_back(rows.columnText(0));
    }
    // With no pharmacy yet, or with two, the owner cannot be told, so nothing is written and the
    // caller gets nullopt.
    if (ids.size() != 1)
        return std::nullopt;
    db.exec(
        "INSERT INTO device_state (id, value, updated_at) VALUES (?, ?, ?)",
        {QStringLiteral("pharmacy_id"), ids.front(), canonicalInstantText(Clock::system().now())});
    return ids.front();
}

}  // namespace velora::db
