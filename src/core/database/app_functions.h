#pragma once

struct sqlite3;

namespace velora::db {

// The application's own text folds as SQL functions, so that SQL compares
// exactly as the C++ side folds:
//   velora_key_of(x)     GenericAliases::keyOf: trimmed, every letter lowered
//   velora_alias_key(x)  aliasKey: lowered, white space and . _ / - removed
// NULL gives NULL. Both are deterministic and direct-only: usable in queries
// of this program, never in views, indexes or triggers, whose schema another
// tool must be able to read without them.
void installAppFunctions(sqlite3* db);

}  // namespace velora::db
