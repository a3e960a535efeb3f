#pragma once

#include "core/database/known_database.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <vector>

namespace velora {

// Whether a database file name may reach a path: a name read from the index,
// or one made for a pharmacy. Letters, digits, ".", "-" and "_" only, no ".."
// or trailing dot, at most 128 characters, and no device name of Windows.
bool isSafeDatabaseFileName(const QString& name);

// What "databases.json" says: which file belongs to which pharmacy, the file
// made before any pharmacy was known, and the pharmacy that opens when none is
// named. An immutable value; every change makes a new index that is written
// whole.
class DatabaseIndex {
public:
    DatabaseIndex() = default;
    DatabaseIndex(std::vector<KnownDatabase> entries, std::optional<QString> unassigned,
                  std::optional<QString> lastActive);

    const std::vector<KnownDatabase>& entries() const { return m_entries; }
    const std::optional<QString>& unassigned() const { return m_unassigned; }
    const std::optional<QString>& lastActive() const { return m_lastActive; }

    // No entries: the unassigned file; one entry: its file; several: the file
    // of the last active pharmacy, none when it has no entry.
    std::optional<QString> defaultFile() const;
    std::optional<KnownDatabase> forPharmacy(const std::optional<QString>& pharmacyId) const;

    // Throws std::invalid_argument for what makes the whole file unreadable (a
    // top level that is not an object is the empty index instead).
    static DatabaseIndex fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;

    bool operator==(const DatabaseIndex&) const = default;

private:
    std::vector<KnownDatabase> m_entries;
    std::optional<QString> m_unassigned;
    std::optional<QString> m_lastActive;
};

}  // namespace velora
