#pragma once

#include <string>
#include <vector>

namespace velora::db {

// How a column reaches the captured payload of its table.
enum class PayloadRule {
    Value,     // a member with the column's own SQLite value
    Excluded,  // kept locally, never put into the payload
    Json,      // JSON text embedded as a JSON value (through json())
};

enum class TableKind { Captured, PullOnly };

struct ColumnDef {
    std::string name;
    std::string declaration;  // type, constraints and default, as written in the definition
    PayloadRule payload = PayloadRule::Value;
};

// One synchronised table in its current form. `columns` ends with the two
// columns only the pull writes (sync_xid, sync_seq), which are never captured.
struct TableDef {
    std::string name;
    TableKind kind = TableKind::Captured;
    std::vector<ColumnDef> columns;
};

struct IndexDef {
    std::string name;
    std::string table;
    std::string columns;  // "a, b"
    std::string reason;
};

// The one description of the synchronised tables, in their fixed order. The
// table definitions, the capture triggers and the payloads all derive from it,
// so a column added here reaches the DDL and every trigger at once.
const std::vector<TableDef>& syncedTables();
const TableDef* findSyncedTable(const std::string& name);

// The fixed statement lists the migrations draw on.
const std::vector<std::string>& tableDefinitions();  // 39 CREATE TABLE IF NOT EXISTS
const std::vector<std::string>& indexStatements();   // 15 CREATE INDEX IF NOT EXISTS
const std::vector<std::string>& localStatements();   // 6: local-only tables and the cursor row

// The definition of one synchronised table: the first statement of the table
// definitions that contains "CREATE TABLE IF NOT EXISTS " + table + " (".
// Throws std::logic_error "no generated DDL for " + table when none does.
const std::string& definitionOf(const std::string& table);

// Arguments of the widest json_object the capture triggers build (two per
// captured column of the widest table).
int widestPayloadArguments();

}  // namespace velora::db
