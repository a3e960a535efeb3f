#pragma once

#include "core/database/connection_pool.h"
#include "core/database/database_index.h"

#include <qcoro/qcorotask.h>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

namespace velora {

// The one open local database of the process: the connection pool on one
// pharmacy's encrypted file, the file's name and the pharmacy it belonged to
// when it was opened. States of the process-wide instance:
//   closed -> (open succeeds) -> open -> (close) -> closed
// Opening while open returns the open database whatever the arguments, so a
// pharmacy switch must close first. Open and close run on the UI thread.
class AppDatabase {
public:
    // Opens the database of `pharmacyId` (or the default one of the index) in
    // the application-support folder: adopts the index, chooses the file, opens
    // the pool with `key` (none opens the file unencrypted), migrates, records
    // the file's pharmacy in the index and becomes the instance. Any failure
    // ends the open with that error and leaves no instance and no open pool;
    // the file is never deleted (a wrong key fails with db::WrongKeyError).
    static QCoro::Task<std::shared_ptr<AppDatabase>> open(
        std::optional<QString> key, std::optional<QString> pharmacyId = std::nullopt);

    // The open database; throws StateError "AppDatabase.open() has not
    // completed yet." while none is open.
    static std::shared_ptr<AppDatabase> instance();
    static bool isOpen();

    // The owner's choice to open `databasePath` without what its damaged log
    // lost (the open failed with db::DamagedLogError naming `keptCopy`): the
    // next open of that file goes on, once, while its log is unchanged.
    static void acceptDamagedLog(const QString& databasePath, const QString& keptCopy);

    // Closes every connection of the pool, then clears the instance (when it is
    // this database). Safe to call more than once.
    QCoro::Task<> close();

    // Captured rows waiting in the outbox.
    QCoro::Task<std::int64_t> pendingOperationCount() const;

    db::ConnectionPool& pool() const { return *m_pool; }
    const std::shared_ptr<db::ConnectionPool>& sharedPool() const { return m_pool; }
    // The file's name inside the application-support folder (not a path).
    const QString& fileName() const { return m_fileName; }
    // device_state "pharmacy_id" as read at open; a later stamp shows only
    // after the next open.
    const std::optional<QString>& pharmacyId() const { return m_pharmacyId; }

    static constexpr const char* kNotOpen = "AppDatabase.open() has not completed yet.";

    AppDatabase(std::shared_ptr<db::ConnectionPool> pool, QString fileName,
                std::optional<QString> pharmacyId);

private:
    // The file to open: the pharmacy's entry, else its own new file; with no
    // pharmacy the index's default, else "dispentra.db" on an empty index.
    // Throws StateError on a device of several pharmacies none of which is
    // last active.
    static QString resolve(const DatabaseIndex& index, const std::optional<QString>& pharmacyId);

    std::shared_ptr<db::ConnectionPool> m_pool;
    QString m_fileName;
    std::optional<QString> m_pharmacyId;
};

}  // namespace velora
