#include "core/sync/quarantine_repository.h"

#include "core/database/connection_pool.h"

namespace velora::sync {

std::int64_t QuarantineRepository::openCount(db::Connection& c) {
    const auto value = c.queryValue(kOpenCountSql);
    return value && std::holds_alternative<std::int64_t>(*value) ? std::get<std::int64_t>(*value)
                                                                 : 0;
}

QCoro::Task<std::int64_t> QuarantineRepository::openCount() {
    auto read = m_pool->read([](db::Connection& c) { return openCount(c); });
    auto awaited = co_await std::move(read);
    co_return awaited;
}

}  // namespace velora::sync
