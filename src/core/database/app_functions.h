#pragma once

struct sqlite3;

namespace velora::db {

// The application's own text folds as SQL functions, so that SQL compares
// exactly as the C++ side folds (NULL gives NULL):
//   velora_key_of(x)     GenericAliases::keyOf: trimmed, every letter lowered
//   velora_alias_key(x)  aliasKey: lowered, white space and . _ / - removed
// and one aggregate over one customer's ledger rows, which reads a debt's age
// in a single pass over the party index instead of a running window sum:
//   velora_owing_since(amount_iqd, occurred_at, id, counts)
//     the occurred_at of the first charge (amount above 0, in the order
//     occurred_at, id, compared as SQLite compares text) that the payments
//     (the amounts below 0) do not reach, first in first out; NULL when they
//     reach every charge. Rows whose counts is false (a voided voucher and
//     its reversal) are left out of both.
// All are deterministic and direct-only: usable in queries of this program,
// never in views, indexes or triggers, whose schema another tool must be able
// to read without them.
void installAppFunctions(sqlite3* db);

}  // namespace velora::db
