/*
 * Keeps the index of database files on disk in step with the folder it describes. Each change
 * reads the current index, builds a new value from it and writes that whole, and adopt() and
 * assign() skip the write when nothing would change. Reading a missing or unreadable index gives
 * an empty one, so callers need no separate path for a first start.
 */
#include "core/database/database_index_store.h"

#include "core/utils/atomic_file.h"
#include "core/utils/logger.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>

namespace velora {

using nlohmann::ordered_json;

namespace {

const Logger kDatabaseIndexLog("db.index");

}  // namespace

DatabaseIndexStore::DatabaseIndexStore(QString folder) : m_folder(std::move(folder)) {}

QString DatabaseIndexStore::indexFile() const {
    return QDir(m_folder).filePath(QString::fromLatin1(kIndexFile));
}

bool DatabaseIndexStore::existsInFolder(const QString& file) const {
    return QFileInfo::exists(QDir(m_folder).filePath(file));
}

// Builds the name from the first database's stem and the id without hyphens, in lower case: the id
// "AB12-34CD" gives the stem followed by ".ab1234cd.db". An id that is empty, made only of
// hyphens, or holding characters outside the safe set throws.
QString DatabaseIndexStore::fileNameFor(const QString& pharmacyId) {
    QString stem = QString::fromLatin1(kFirstDatabase);
    stem.chop(3);  // ".db"
    QString id = pharmacyId;
    id.remove(QLatin1Char('-'));
    const QString name = stem + QLatin1Char('.') + id.toLower() + QStringLiteral(".db");
    if (id.isEmpty() || !isSafeDatabaseFileName(name)) {
        throw std::invalid_argument("No safe database file name for the pharmacy id \"" +
                                    pharmacyId.toStdString() + "\"");
    }
    return name;
}

DatabaseIndex DatabaseIndexStore::read() const {
    const QString path = indexFile();
    if (!QFileInfo::exists(path)) {
        return {};
    }
    try {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            throw std::runtime_error(file.errorString().toStdString());
        }
        const QByteArray bytes = file.readAll();
        // readAll() reports no failure through its result, so a read that broke off is detected
        // here, before partial bytes reach the parser.
        if (file.error() != QFileDevice::NoError) {
            throw std::runtime_error(file.errorString().toStdString());
        }
        // Syntax errors from the parser and wrongly typed fields from fromJson() both arrive in
        // the handler below as std::exception.
        return DatabaseIndex::fromJson(
            ordered_json::parse(bytes.constData(), bytes.constData() + bytes.size()));
    } catch (const std::exception& error) {
        kDatabaseIndexLog.warning(
            QStringLiteral("Ignoring an unreadable %1: %2")
                .arg(QString::fromLatin1(kIndexFile), QString::fromUtf8(error.what())));
        return {};
    }
}

// Replaces the whole file with this value, without merging. Entries that fromJson() skipped on
// reading are gone after the next write.
void DatabaseIndexStore::write(const DatabaseIndex& index) const {
    const std::string text = index.toJson().dump(2);
    writeFileAtomically(indexFile(), QByteArray(text.data(), static_cast<qsizetype>(text.size())));
}

// Reconciles the index with the files present: entries and an unassigned name without a file are
// dropped. The last active pharmacy is kept even if its entry went.
DatabaseIndex DatabaseIndexStore::adopt() const {
    const DatabaseIndex before = read();
    std::vector<KnownDatabase> kept;
    bool dropped = false;
    for (const KnownDatabase& entry : before.entries()) {
        if (existsInFolder(entry.file())) {
            kept.push_back(entry);
        } else {
            dropped = true;
            kDatabaseIndexLog.warning(
                QStringLiteral("Index names %1 for pharmacy %2, which is not on disk; "
                               "dropping the entry")
                    .arg(entry.file(), entry.pharmacyId()));
        }
    }
    std::optional<QString> unassigned = before.unassigned();
    if (unassigned && !existsInFolder(*unassigned)) {
        unassigned.reset();
    }
    const QString first = QString::fromLatin1(kFirstDatabase);
    // Checked after the dropping above, so an index whose only entry lost its file can still fall
    // back to the first database.
    if (kept.empty() && !unassigned && existsInFolder(first)) {
        unassigned = first;
        kDatabaseIndexLog.info(
            QStringLiteral("Adopting dispentra.db from a single-database build"));
    }
    DatabaseIndex after(std::move(kept), unassigned, before.lastActive());
    // A missing index file is written even when the result is empty.
    if (dropped || unassigned != before.unassigned() || !QFileInfo::exists(indexFile())) {
        write(after);
    }
    return after;
}

DatabaseIndex DatabaseIndexStore::assign(const QString& file, const QString& pharmacyId,
                                         std::optional<QString> pharmacyName) const {
    if (pharmacyId.isEmpty() || !isSafeDatabaseFileName(file)) {
        throw std::invalid_argument("Cannot assign \"" + file.toStdString() +
                                    "\" to the pharmacy \"" + pharmacyId.toStdString() + "\"");
    }
    const DatabaseIndex index = read();
    const std::optional<KnownDatabase> existing = index.forPharmacy(pharmacyId);
    const bool sameFile = existing && existing->file() == file;
    // Nothing to do when the pharmacy already has this file, the file is not also listed as
    // unassigned, and no different name was given.
    if (sameFile && index.unassigned() != file &&
        (!pharmacyName || existing->name() == pharmacyName)) {
        return index;
    }
    kDatabaseIndexLog.info(QStringLiteral("%1 belongs to pharmacy %2").arg(file, pharmacyId));

    std::vector<KnownDatabase> entries;
    for (const KnownDatabase& entry : index.entries()) {
        // Removes the pharmacy's old entry and any other pharmacy's claim on this file, so both
        // appear once after the new entry is added.
        if (entry.pharmacyId() != pharmacyId && entry.file() != file) {
            entries.push_back(entry);
        }
    }
    // For the same file the existing entry is copied, which keeps its sync time. A different file
    // gets a new entry that does not inherit the old one's.
    if (sameFile) {
        entries.push_back(existing->copyWith(pharmacyName));
    } else {
        entries.emplace_back(pharmacyId, file, pharmacyName);
    }
    std::optional<QString> unassigned = index.unassigned();
    if (unassigned == file) {
        unassigned.reset();
    }
    // Only the first assignment sets this: assigning A and then B leaves A as the last active
    // pharmacy.
    std::optional<QString> lastActive = index.lastActive() ? index.lastActive() : pharmacyId;
    DatabaseIndex next(std::move(entries), std::move(unassigned), std::move(lastActive));
    write(next);
    return next;
}

}  // namespace velora
