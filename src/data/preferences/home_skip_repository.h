#pragma once

#include "core/database/connection_pool.h"
#include "core/database/watched_query.h"
#include "core/utils/clock.h"

#include <qcoro/qcorotask.h>
#include <QString>

#include <memory>

namespace velora {

// The "home_skip" row of `device_state`: whether the launcher is skipped at
// start. Read by the flag rule of the display preferences; a missing row reads
// as false. Errors of the database itself reach the caller.
class HomeSkipRepository {
public:
    static inline const QString kKey = QStringLiteral("home_skip");

    HomeSkipRepository(std::shared_ptr<db::ConnectionPool> db, const Clock& clock)
        : m_db(std::move(db)), m_clock(&clock) {}

    // Read once, for the start-up code.
    static QCoro::Task<bool> read(std::shared_ptr<db::ConnectionPool> db);
    QCoro::Task<bool> read() const { return read(m_db); }

    // The row re-read after every write to `device_state`.
    std::shared_ptr<db::WatchedQuery<bool>> watch() const;

    // Stores "1" or "0" with the current time.
    QCoro::Task<> save(bool skip) const;

private:
    std::shared_ptr<db::ConnectionPool> m_db;
    const Clock* m_clock;
};

}  // namespace velora
