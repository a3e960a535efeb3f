#pragma once

#include "core/database/connection_pool.h"
#include "core/utils/clock.h"

#include <qcoro/qcorotask.h>
#include <QString>

#include <memory>
#include <optional>
#include <utility>

namespace velora {

// The device_state rows (per device, never synchronised) for the interface,
// which never touches the database itself: each call is one pool read or
// write over DeviceStateStore.
class DeviceStateRepository {
public:
    DeviceStateRepository(std::shared_ptr<db::ConnectionPool> database, const Clock& clock)
        : m_database(std::move(database)), m_clock(&clock) {}

    // The value of `key`; none without the row or for NULL.
    QCoro::Task<std::optional<QString>> get(QString key) const;
    // Inserts or updates the row with the current time.
    QCoro::Task<> set(QString key, QString value) const;
    QCoro::Task<> remove(QString key) const;

    // The pharmacy this file belongs to ("pharmacy_id") and that pharmacy's
    // name, each none when unknown.
    QCoro::Task<std::pair<std::optional<QString>, std::optional<QString>>> tenant() const;

private:
    std::shared_ptr<db::ConnectionPool> m_database;
    const Clock* m_clock;
};

}  // namespace velora
