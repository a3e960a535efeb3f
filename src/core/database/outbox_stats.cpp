/*
 * Counts the outbox rows with a fresh query per call; a non-integer result also gives 0.
 */
#include "core/database/outbox_stats.h"

#include "core/database/connection.h"

namespace velora::db {

std::int64_t pendingOperationCount(Connection& db) {
    auto v = db.queryValue("SELECT count(*) AS n FROM outbox");
    if (!v || !std::holds_alternative<std::int64_t>(*v))
        return 0;
    return std::get<std::int64_t>(*v);
}

}  // namespace velora::db
