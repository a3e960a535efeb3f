/*
 * Reads, watches and saves one rail list under the key given to the repository, so the same code
 * serves separate lists. Rows pass through railKeysOf, which normalises them; railKeysOrDefault
 * then fills in for a missing row. Only watchSaved leaves out that second step, which lets its
 * reader tell an unsaved list from a saved one.
 */
#include "data/preferences/rail_keys_repository.h"

#include "core/database/device_state.h"
#include "data/gate/guarded_write.h"
#include "data/preferences/display_scale_repository.h"

namespace velora {

namespace {

// Runs only for a row that exists, so a NULL value is settled by normaliseRailKeys, not by
// railKeysOrDefault.
RailList railKeysOf(const db::Row& row) {
    return normaliseRailKeys(DisplayScaleRepository::storedValue(row));
}

RailList railKeysOrDefault(std::optional<RailList> saved) {
    return saved ? std::move(*saved) : destinations::railItems();
}

}  // namespace

QCoro::Task<RailList> RailKeysRepository::read(std::shared_ptr<db::ConnectionPool> db,
                                               QString key) {
    // The key is captured by value because the parameter may be gone when the read runs.
    return db->read([key](db::Connection& connection) {
        return railKeysOrDefault(
            connection.queryOne(DisplayScaleRepository::kSql, {key}, &railKeysOf));
    });
}

std::shared_ptr<db::WatchedQuery<RailList>> RailKeysRepository::watch() const {
    return m_db->watchOne<RailList>(DisplayScaleRepository::kSql, {m_key}, &railKeysOf,
                                    &railKeysOrDefault);
}

std::shared_ptr<db::WatchedQuery<std::optional<RailList>>> RailKeysRepository::watchSaved() const {
    return m_db->watchOne<RailList>(DisplayScaleRepository::kSql, {m_key}, &railKeysOf);
}

QCoro::Task<> RailKeysRepository::save(RailList list) const {
    const QString stored = encodeRailKeys(list);
    // A local copy lets the lambda hold the key itself instead of reaching through this
    // repository.
    const QString key = m_key;
    auto writeRow = [key, stored, clock = m_clock](db::Connection& connection) {
        db::DeviceStateStore::set(connection, key, stored, *clock);
    };
    // A setting of this device, not of a person: no right is asked.
    return gate::guardedWrite(
        *m_db, gate::WriteGuard::system(QStringLiteral("this device's rail keys ") + key),
        std::move(writeRow));
}

}  // namespace velora
