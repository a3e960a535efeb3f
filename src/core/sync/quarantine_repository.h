#pragma once

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <memory>

namespace velora::db {
class ConnectionPool;
class Connection;
}  // namespace velora::db

namespace velora::sync {

// Held transactions (sync_failures). Only the count the badge needs lives
// here for now.
class QuarantineRepository {
public:
    static constexpr const char* kOpenCountSql =
        "SELECT count(*) AS n FROM sync_failures WHERE resolved_at IS NULL";

    explicit QuarantineRepository(std::shared_ptr<db::ConnectionPool> pool)
        : m_pool(std::move(pool)) {}

    static std::int64_t openCount(db::Connection& c);
    QCoro::Task<std::int64_t> openCount();

private:
    std::shared_ptr<db::ConnectionPool> m_pool;
};

}  // namespace velora::sync
