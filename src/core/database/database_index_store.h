#pragma once

#include "core/database/database_index.h"

#include <QString>

#include <optional>

namespace velora {

// "databases.json" in the application-support folder. Every call reads and
// writes the whole (tiny) file synchronously on the calling thread; callers
// never overlap in practice and the last write wins. Writes go to a temporary
// file that is flushed and renamed into place, so the index is never half
// written. Database files are never renamed, moved or deleted here.
class DatabaseIndexStore {
public:
    explicit DatabaseIndexStore(QString folder);

    const QString& folder() const { return m_folder; }

    // Never fails: a missing file is the empty index, an unreadable one the
    // empty index with a warning (the file is left as it is).
    DatabaseIndex read() const;
    // Throws FileSystemError when the file cannot be written.
    void write(const DatabaseIndex& index) const;
    // Reconciles the index with the files on disk and writes it when that
    // changed anything or the file is missing. Throws as write.
    DatabaseIndex adopt() const;
    // Records that `file` belongs to `pharmacyId`: a file belongs to at most one
    // pharmacy and a pharmacy has at most one file. Throws as write, and
    // std::invalid_argument for an empty id or a file name that is not safe.
    DatabaseIndex assign(const QString& file, const QString& pharmacyId,
                         std::optional<QString> pharmacyName = std::nullopt) const;

    // "dispentra." + the id without dashes in lower case + ".db". Throws
    // std::invalid_argument for an id that would not give a safe file name
    // (ids come from the backend; a name must never leave the folder).
    static QString fileNameFor(const QString& pharmacyId);

    static constexpr const char* kIndexFile = "databases.json";
    static constexpr const char* kFirstDatabase = "dispentra.db";

private:
    QString indexFile() const;
    bool existsInFolder(const QString& file) const;

    QString m_folder;
};

}  // namespace velora
