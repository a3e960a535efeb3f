/*
 * Converts the index of database files to and from JSON and answers which file to open. Reading
 * goes from the top-level object to its entries, and file names pass one shared name check before
 * they are accepted. Damage is handled at two levels: an unusable entry or file name is left out,
 * while an optional text of the wrong type throws and gives up the whole index. Writing leaves out
 * optional values that are not set.
 */
#include "core/database/database_index.h"
#include "core/database/known_database.h"

#include <QFileInfo>

#include <stdexcept>

namespace velora {

using nlohmann::ordered_json;

namespace {

constexpr int kMaxFileNameLength = 128;

// Only the part before the first dot counts, in any letter case: "con.backup.db" gives the stem
// "CON" and is reserved.
bool isReservedDeviceName(const QString& name) {
    // Windows opens a device for these stems whatever the extension.
    const QString stem = name.section(QLatin1Char('.'), 0, 0).toUpper();
    static const QStringList fixed = {"CON", "PRN", "AUX", "NUL"};
    if (fixed.contains(stem)) {
        return true;
    }
    // Matches COM1 to COM9 and LPT1 to LPT9. "COM10" has five characters and passes, as does
    // "COM0".
    return stem.size() == 4 &&
           (stem.startsWith(QLatin1String("COM")) || stem.startsWith(QLatin1String("LPT"))) &&
           stem[3] >= QLatin1Char('1') && stem[3] <= QLatin1Char('9');
}

// Absent is none; any other value but a string, null included, makes the
// whole index unreadable (the writer never writes null).
std::optional<QString> optionalString(const ordered_json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end()) {
        return std::nullopt;
    }
    if (!it->is_string()) {
        throw std::invalid_argument(std::string("\"") + key + "\" is not a string");
    }
    return QString::fromStdString(it->get<std::string>());
}

// Text that is no valid ISO date gives none instead of throwing, so a bad sync time costs an entry
// only that time. Valid times are turned into UTC, which keeps the values in memory in the same
// form that toJson() writes.
std::optional<QDateTime> parseInstant(const QString& text) {
    QDateTime when = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!when.isValid()) {
        return std::nullopt;
    }
    return when.toUTC();
}

std::string toStd(const QString& text) {
    return text.toStdString();
}

}  // namespace

bool isSafeDatabaseFileName(const QString& name) {
    if (name.isEmpty() || name.size() > kMaxFileNameLength) {
        return false;
    }
    // An allow list instead of a list of forbidden characters: anything not named here is refused,
    // non-ASCII letters included.
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        const bool allowed = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') ||
                             (u >= u'0' && u <= u'9') || u == u'.' || u == u'-' || u == u'_';
        if (!allowed) {
            return false;  // also "/", "\", ":" and every blank
        }
    }
    if (name.contains(QLatin1String("..")) || name == QLatin1String(".") ||
        name.endsWith(QLatin1Char('.'))) {
        return false;  // Windows drops a trailing dot: "a.db." would be "a.db"
    }
    // The name must be a bare file name, because the store joins it to its folder to form a path.
    if (QFileInfo(name).fileName() != name) {
        return false;
    }
    return !isReservedDeviceName(name);
}

// ---- KnownDatabase

KnownDatabase::KnownDatabase(QString pharmacyId, QString file, std::optional<QString> name,
                             std::optional<QDateTime> lastSyncAt)
    : m_pharmacyId(std::move(pharmacyId)),
      m_file(std::move(file)),
      m_name(std::move(name)),
      m_lastSyncAt(std::move(lastSyncAt)) {}

// Passing no name keeps the present one, so this cannot clear a name. The id, file and sync time
// are carried over unchanged.
KnownDatabase KnownDatabase::copyWith(std::optional<QString> name) const {
    KnownDatabase copy = *this;
    if (name) {
        copy.m_name = std::move(name);
    }
    return copy;
}

std::optional<KnownDatabase> KnownDatabase::fromJson(const ordered_json& json) {
    if (!json.is_object()) {
        return std::nullopt;
    }
    const auto id = json.find("pharmacy_id");
    const auto file = json.find("file");
    // The type checks come before get<std::string>(), which throws on a value that is not a
    // string. Here a missing or wrongly typed field must only skip this entry, not fail the whole
    // index.
    if (id == json.end() || !id->is_string() || id->get<std::string>().empty() ||
        file == json.end() || !file->is_string()) {
        return std::nullopt;
    }
    const QString fileName = QString::fromStdString(file->get<std::string>());
    if (!isSafeDatabaseFileName(fileName)) {
        return std::nullopt;
    }
    // Unlike the id and file above, a "name" or "last_sync_at" of the wrong type throws out of
    // this function and through DatabaseIndex::fromJson().
    std::optional<QString> name = optionalString(json, "name");
    std::optional<QDateTime> lastSync;
    if (const auto text = optionalString(json, "last_sync_at")) {
        lastSync = parseInstant(*text);
    }
    return KnownDatabase(QString::fromStdString(id->get<std::string>()), fileName, std::move(name),
                         lastSync);
}

ordered_json KnownDatabase::toJson() const {
    ordered_json json = ordered_json::object();
    json["pharmacy_id"] = toStd(m_pharmacyId);
    json["file"] = toStd(m_file);
    if (m_name) {
        json["name"] = toStd(*m_name);
    }
    if (m_lastSyncAt) {
        json["last_sync_at"] = toStd(m_lastSyncAt->toUTC().toString(Qt::ISODateWithMs));
    }
    return json;
}

// ---- DatabaseIndex

DatabaseIndex::DatabaseIndex(std::vector<KnownDatabase> entries, std::optional<QString> unassigned,
                             std::optional<QString> lastActive)
    : m_entries(std::move(entries)),
      m_unassigned(std::move(unassigned)),
      m_lastActive(std::move(lastActive)) {}

// With a single entry, neither the unassigned file nor the last active pharmacy is consulted. With
// several, an unset last active pharmacy finds no entry, so the result is none.
std::optional<QString> DatabaseIndex::defaultFile() const {
    if (m_entries.empty()) {
        return m_unassigned;
    }
    if (m_entries.size() == 1) {
        return m_entries.front().file();
    }
    if (const auto entry = forPharmacy(m_lastActive)) {
        return entry->file();
    }
    return std::nullopt;
}

std::optional<KnownDatabase> DatabaseIndex::forPharmacy(
    const std::optional<QString>& pharmacyId) const {
    if (!pharmacyId) {
        return std::nullopt;
    }
    // The first match wins. fromJson() does not remove duplicate ids, so the order in the file
    // decides between them.
    for (const KnownDatabase& entry : m_entries) {
        if (entry.pharmacyId() == *pharmacyId) {
            return entry;
        }
    }
    return std::nullopt;
}

DatabaseIndex DatabaseIndex::fromJson(const ordered_json& json) {
    if (!json.is_object()) {
        return {};
    }
    std::vector<KnownDatabase> entries;
    if (const auto list = json.find("databases"); list != json.end() && list->is_array()) {
        for (const ordered_json& element : *list) {
            // Entries that cannot be used are skipped one by one, so three elements with one
            // unsafe file name still give two entries.
            if (auto entry = KnownDatabase::fromJson(element)) {
                entries.push_back(std::move(*entry));
            }
        }
    }
    std::optional<QString> unassigned;
    // An "unassigned" value that is not a string, or not a safe name, counts as absent.
    // "last_active" below is stricter and throws on a wrong type.
    if (const auto it = json.find("unassigned"); it != json.end() && it->is_string()) {
        const QString name = QString::fromStdString(it->get<std::string>());
        if (isSafeDatabaseFileName(name)) {
            unassigned = name;
        }
    }
    std::optional<QString> lastActive = optionalString(json, "last_active");
    return DatabaseIndex(std::move(entries), std::move(unassigned), std::move(lastActive));
}

ordered_json DatabaseIndex::toJson() const {
    // ordered_json keeps the order of insertion, so the keys appear in the file in the order they
    // are set here.
    ordered_json json = ordered_json::object();
    json["version"] = 1;
    ordered_json list = ordered_json::array();
    for (const KnownDatabase& entry : m_entries) {
        list.push_back(entry.toJson());
    }
    json["databases"] = std::move(list);
    if (m_unassigned) {
        json["unassigned"] = toStd(*m_unassigned);
    }
    if (m_lastActive) {
        json["last_active"] = toStd(*m_lastActive);
    }
    return json;
}

}  // namespace velora
