/*
 * Reads and writes single device_state rows by key; each call is one SQL statement on the caller's
 * connection, and nothing is cached between calls.
 */
#include "core/database/device_state.h"

#include "core/database/connection.h"
#include "core/utils/clock.h"
#include "core/utils/instant_text.h"

namespace velora::db {

std::optional<QString> DeviceStateStore::get(Connection& db, const QString& key) {
    auto v = db.queryValue("SELECT value FROM device_state WHERE id = ?", {key});
    // A value that comes back as anything but text, such as an integer, also reads as absent
    // instead of throwing.
    if (!v || !std::holds_alternative<QString>(*v))
        return std::nullopt;
    return std::get<QString>(*v);
}

void DeviceStateStore::set(Connection& db, const QString& key, const QString& value,
                           const Clock& clock) {
    // One upsert keyed on id: setting a key again overwrites its value and updated_at in place.
    db.exec(
        "INSERT INTO device_state (id, value, updated_at) VALUES (?, ?, ?) ON CONFLICT(id) DO "
        "UPDATE SET value = excluded.value, updated_at = excluded.updated_at",
        {key, value, canonicalInstantText(clock.now())});
}

void DeviceStateStore::set(Connection& db, const QString& key, const QString& value) {
    set(db, key, value, Clock::system());
}

void DeviceStateStore::remove(Connection& db, const QString& key) {
    db.exec("DELETE FROM device_state WHERE id = ?", {key});
}

}  // namespace velora::db
