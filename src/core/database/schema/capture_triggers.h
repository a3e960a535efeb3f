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

// The json_object(...) expression of the payload of `table`'s new row.
std::string payloadExpression(const TableDef& table);

// Names of every trigger the statements create, in order of first appearance,
// without repeats ("CREATE TRIGGER [IF NOT EXISTS] name", any case).
std::vector<std::string> triggerNamesIn(const std::vector<std::string>& statements);

}  // namespace velora::db
