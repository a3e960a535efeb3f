#pragma once

#include <QDateTime>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace velora {

// One entry of the database index: the file of one pharmacy on this device.
// An immutable value.
class KnownDatabase {
public:
    KnownDatabase(QString pharmacyId, QString file, std::optional<QString> name = std::nullopt,
                  std::optional<QDateTime> lastSyncAt = std::nullopt);

    const QString& pharmacyId() const { return m_pharmacyId; }
    const QString& file() const { return m_file; }
    const std::optional<QString>& name() const { return m_name; }
    // Kept by every rewrite and shown by the pharmacy picker; nothing here sets it.
    const std::optional<QDateTime>& lastSyncAt() const { return m_lastSyncAt; }

    // The entry with `name` when one is given; otherwise unchanged.
    KnownDatabase copyWith(std::optional<QString> name) const;

    // nullopt for an element that is not an entry (not an object, no
    // non-empty "pharmacy_id", no "file", or a file name that is not safe);
    // such elements are skipped. Throws std::invalid_argument when "name" or
    // "last_sync_at" holds something other than a string.
    static std::optional<KnownDatabase> fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;

    bool operator==(const KnownDatabase&) const = default;

private:
    QString m_pharmacyId;
    QString m_file;
    std::optional<QString> m_name;
    std::optional<QDateTime> m_lastSyncAt;
};

}  // namespace velora
