#pragma once

#include <qcoro/qcorotask.h>

#include <memory>

#include "core/database/connection_pool.h"
#include "core/display/display_preferences.h"
#include "core/utils/clock.h"

namespace velora {

// The "sell_mode" row of `device_state`: whether selling opens in the full
// shell or in the one-screen simple mode. A missing row or any text but a
// mode's stored one (trimmed) reads as SellMode::full. Errors of the database
// itself reach the caller.
class SellModeRepository {
public:
    static inline const QString kKey = QStringLiteral("sell_mode");

    SellModeRepository(std::shared_ptr<db::ConnectionPool> db, const Clock& clock)
        : m_db(std::move(db)), m_clock(&clock) {}

    // Stores the mode's text ("full", "simple") with the current time. A
    // plain write, as for the display scale: device_state is per device and
    // never synchronised.
    QCoro::Task<> save(SellMode mode) const;

    // The row, re-read after every write to `device_state`.
    std::shared_ptr<db::WatchedQuery<SellMode>> watch() const;

private:
    std::shared_ptr<db::ConnectionPool> m_db;
    const Clock* m_clock;
};

}  // namespace velora
