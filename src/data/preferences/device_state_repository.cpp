/*
 * Offers reads, writes and removals of device_state values as tasks on the database pool, and
 * looks up which pharmacy this device belongs to. The lambdas copy what they need, since they may
 * run after the call has returned.
 */
#include "data/preferences/device_state_repository.h"

#include "core/database/device_state.h"

namespace velora {

QCoro::Task<std::optional<QString>> DeviceStateRepository::get(QString key) const {
    return m_database->read([key](db::Connection& c) { return db::DeviceStateStore::get(c, key); });
}

QCoro::Task<> DeviceStateRepository::set(QString key, QString value) const {
    // Only the clock's pointer is copied, so the clock itself must outlive the write.
    return m_database->write([key, value, clock = m_clock](db::Connection& c) {
        db::DeviceStateStore::set(c, key, value, *clock);
    });
}

QCoro::Task<> DeviceStateRepository::remove(QString key) const {
    return m_database->write([key](db::Connection& c) { db::DeviceStateStore::remove(c, key); });
}

QCoro::Task<std::pair<std::optional<QString>, std::optional<QString>>>
DeviceStateRepository::tenant() const {
    // Both lookups share one read. Without a stored id the name is not looked up; an id whose
    // pharmacies row is absent gives the id with no name.
    return m_database->read([](db::Connection& c) {
        std::pair<std::optional<QString>, std::optional<QString>> tenant;
        tenant.first = db::DeviceStateStore::get(c, QStringLiteral("pharmacy_id"));
        if (tenant.first)
            tenant.second =
                c.queryOne<QString>("SELECT name FROM pharmacies WHERE id = ?", {*tenant.first});
        return tenant;
    });
}

}  // namespace velora
