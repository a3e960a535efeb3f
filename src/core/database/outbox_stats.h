#pragma once

#include <cstdint>

namespace velora::db {

class Connection;

// Captured rows waiting in the outbox ("SELECT count(*) AS n FROM outbox"; a
// missing value counts as 0). Any connection of the file will do.
std::int64_t pendingOperationCount(Connection& db);

}  // namespace velora::db
