/*
 * Loads and saves a set of ids kept as JSON text in one key-value row, with a single read instead
 * of a live query. Reading passes the optional column text to decode, so a missing row needs no
 * separate branch. Saving encodes first, so the guarded write carries only finished text and the
 * clock.
 */
#include "data/preferences/notification_seen_store.h"

#include "core/database/connection.h"
#include "core/database/device_state.h"
#include "data/gate/guarded_write.h"

#include <nlohmann/json.hpp>

namespace velora {

namespace {

constexpr const char* kNotificationSeenSql = "SELECT value FROM device_state WHERE id = ?";

}  // namespace

QSet<QString> NotificationSeenStore::decode(const std::optional<QString>& stored) {
    QSet<QString> ids;
    if (!stored)
        return ids;
    const QByteArray utf8 = stored->trimmed().toUtf8();
    if (utf8.isEmpty())
        return ids;
    // A format error reads as nothing marked; any other failure is the caller's.
    const auto json = nlohmann::json::parse(utf8.begin(), utf8.end(), nullptr, false);
    if (!json.is_array())
        return ids;
    // Bad elements are dropped one by one without losing the rest: ["a", 7, "a"] gives the set
    // holding just "a".
    for (const auto& entry : json) {
        if (entry.is_string())
            ids.insert(QString::fromStdString(entry.get<std::string>()));
    }
    return ids;
}

QString NotificationSeenStore::encode(const QStringList& ids) {
    nlohmann::json array = nlohmann::json::array();
    // The set only answers whether an id was already written; the array keeps the order. The ids
    // b, a, b are stored as ["b","a"].
    QSet<QString> written;
    for (const QString& id : ids) {
        if (written.contains(id))
            continue;
        written.insert(id);
        array.push_back(id.toStdString());
    }
    return QString::fromStdString(array.dump());
}

QCoro::Task<QSet<QString>> NotificationSeenStore::read() const {
    return m_db->read([](db::Connection& c) {
        return decode(c.queryOne<QString>(kNotificationSeenSql, {kKey}));
    });
}

QCoro::Task<> NotificationSeenStore::save(QStringList ids) const {
    const QString stored = encode(ids);
    // Captured by value, since the write can outlive this call's locals; the clock is held by
    // pointer and must still exist when the row is written.
    auto writeRow = [stored, clock = m_clock](db::Connection& connection) {
        db::DeviceStateStore::set(connection, kKey, stored, *clock);
    };
    // A record of this device, not of a person: no right is asked.
    return gate::guardedWrite(
        *m_db, gate::WriteGuard::system(QStringLiteral("this device's seen notifications")),
        std::move(writeRow));
}

}  // namespace velora
