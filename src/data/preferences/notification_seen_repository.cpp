/*
 * Keeps a set of ids as JSON text in one key-value row. Saving encodes the list and writes it
 * under a system guard; watching goes the other way and decodes each re-read row into a set. Order
 * and repeats survive in the stored text but not in the set.
 */
#include "data/preferences/notification_seen_repository.h"

#include "core/database/device_state.h"
#include "data/gate/guarded_write.h"

#include <nlohmann/json.hpp>

namespace velora {

namespace {

constexpr const char* kSeenSql = "SELECT value FROM device_state WHERE id = ?";

}  // namespace

QSet<QString> NotificationSeenRepository::decode(const QString& stored) {
    QSet<QString> ids;
    const QByteArray utf8 = stored.trimmed().toUtf8();
    if (utf8.isEmpty()) {
        return ids;
    }
    // With exceptions turned off, a syntax error gives a discarded value, which is not an array
    // and so leaves at the next check.
    const auto json = nlohmann::json::parse(utf8.begin(), utf8.end(), nullptr, false);
    if (!json.is_array()) {
        return ids;
    }
    for (const auto& entry : json) {
        if (entry.is_string()) {
            ids.insert(QString::fromStdString(entry.get<std::string>()));
        }
    }
    return ids;
}

QString NotificationSeenRepository::encode(const QStringList& ids) {
    nlohmann::json array = nlohmann::json::array();
    for (const QString& id : ids) {
        array.push_back(id.toStdString());
    }
    return QString::fromStdString(array.dump());
}

std::shared_ptr<db::WatchedQuery<QSet<QString>>> NotificationSeenRepository::watch() const {
    return m_db->watchOne<QString>(
        kSeenSql, {kKey},
        [](const db::Row& row) {
            // NULL becomes an empty string here, and decode turns that into the empty set, the
            // same result as a missing row.
            return row.get<std::optional<QString>>("value").value_or(QString());
        },
        [](const std::optional<QString>& stored) {
            if (!stored) {
                return QSet<QString>();
            }
            return decode(*stored);
        });
}

QCoro::Task<> NotificationSeenRepository::save(QStringList ids) const {
    const QString stored = encode(ids);
    // The lambda owns its copy of the text, because the locals of save are gone once it has
    // returned the task.
    auto writeRow = [stored, clock = m_clock](db::Connection& connection) {
        db::DeviceStateStore::set(connection, kKey, stored, *clock);
    };
    // A record of this device, not of a person: no right is asked.
    return gate::guardedWrite(
        *m_db, gate::WriteGuard::system(QStringLiteral("this device's seen notifications")),
        std::move(writeRow));
}

}  // namespace velora
