#pragma once

#include <QString>

#include <optional>

namespace velora {
class Clock;
}

namespace velora::db {

class Connection;

// Per-device key/value rows of device_state (local-only, never captured).
// Each key belongs to the part of the program that uses it.
class DeviceStateStore {
public:
    // The value of `key`; nothing when the row is missing or its value is NULL.
    static std::optional<QString> get(Connection& db, const QString& key);
    // Inserts or updates the row, stamping updated_at with the clock's time.
    static void set(Connection& db, const QString& key, const QString& value, const Clock& clock);
    static void set(Connection& db, const QString& key, const QString& value);
    static void remove(Connection& db, const QString& key);
};

}  // namespace velora::db
