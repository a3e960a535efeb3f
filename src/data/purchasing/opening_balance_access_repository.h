#pragma once

#include "core/database/connection_pool.h"

#include <qcoro/qcorotask.h>

#include <memory>
#include <utility>

namespace velora {

class Clock;

// The two device flags of opening-balance entry (per device, never
// synchronised): "allow_opening_balance", switched on again from the
// settings page, and "opening_in_progress", set by each opening post until
// the opening balance is finished. A flag is set only when its row holds
// "1" (blanks around it allowed).
class OpeningBalanceAccessRepository {
public:
    OpeningBalanceAccessRepository(std::shared_ptr<db::ConnectionPool> database, const Clock& clock)
        : m_database(std::move(database)), m_clock(&clock) {}

    QCoro::Task<> save(bool allowed) const;
    std::shared_ptr<db::WatchedQuery<bool>> watch() const;
    QCoro::Task<> setInProgress(bool inProgress) const;
    std::shared_ptr<db::WatchedQuery<bool>> watchInProgress() const;

private:
    QCoro::Task<> write(const char* key, bool on) const;
    std::shared_ptr<db::WatchedQuery<bool>> watchFlag(const char* key) const;

    std::shared_ptr<db::ConnectionPool> m_database;
    const Clock* m_clock;
};

}  // namespace velora
