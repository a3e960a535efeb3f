#pragma once

#include <QHash>
#include <QString>

#include <cstdint>
#include <memory>

#include "core/database/connection_pool.h"

namespace velora {

class Clock;

// Pieces that entered and left one product's stock over the window.
struct MovementTotals {
    std::int64_t inUnits = 0;
    std::int64_t outUnits = 0;
    friend bool operator==(const MovementTotals&, const MovementTotals&) = default;
};

// Product id to its totals; products without movements have no entry.
using RecentMovement = QHash<QString, MovementTotals>;

// The materials page's own query: the last thirty days of movement of every
// product in one warehouse, in one grouped query.
class MaterialsRepository {
public:
    static constexpr qint64 kWindowSeconds = 30 * 24 * 60 * 60;

    MaterialsRepository(std::shared_ptr<db::ConnectionPool> database, const Clock& clock)
        : m_database(std::move(database)), m_clock(&clock) {}

    // The window starts thirty days before the moment this is called and does
    // not move while the query stays subscribed. Pack-correction legs are
    // left out.
    std::shared_ptr<db::WatchedQuery<RecentMovement>> watchRecentMovement(
        QString warehouseId) const;

private:
    std::shared_ptr<db::ConnectionPool> m_database;
    const Clock* m_clock;
};

}  // namespace velora
