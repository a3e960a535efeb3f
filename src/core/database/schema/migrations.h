#pragma once

#include <QSet>
#include <QString>

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace velora::db {

class Connection;

// A migration run that cannot go on: a database of a newer program, or a
// SQLite build too narrow for the capture triggers.
class MigrationError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One schema version: its number and the step that brings the schema to it.
// Every step is also correct on a database that version 1 created in today's
// form, so on a new file the later versions find their work done.
struct Migration {
    int version = 0;
    std::function<void(Connection&)> step;
};

// The schema versions in ascending order (1 to latestSchemaVersion()).
const std::vector<Migration>& migrations();
int latestSchemaVersion();

// Brings the open database to the latest version. The whole run is one write
// transaction (BEGIN IMMEDIATE on `db`, which must not be inside one): any
// failure rolls back every version of the run, with its _migrations row, and
// leaves the file at the version it had. A file at a version above the latest
// is refused untouched with "No down migration found from N to <latest>". Checks
// first that SQLite accepts as many function arguments as the widest payload
// json_object of the capture triggers needs.
void runMigrations(Connection& db);
// The same over another list (the last entry is the target version).
void runMigrations(Connection& db, const std::vector<Migration>& list);

// The largest applied version; 0 when _migrations is empty or missing.
int schemaVersion(Connection& db);

// Column names of `table` from "PRAGMA table_info". `table` must come from the
// fixed schema lists: it is written into the statement.
QSet<QString> columnsOf(Connection& db, const std::string& table);
// Adds `column` with `declaration` unless the table has it; true when added.
bool addColumn(Connection& db, const std::string& table, const std::string& column,
               const std::string& declaration = "TEXT");
// Stamps device_state "pharmacy_id" from the one pharmacies row when none is
// stamped yet; returns the stamp (existing or new), or nothing.
std::optional<QString> stampTenantFromExistingData(Connection& db);

}  // namespace velora::db
