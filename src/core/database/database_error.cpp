/*
 * Turns SQLite result codes into exceptions that carry the extended code and a readable text.
 * raise() throws what fromHandle() builds, and fromHandle() decides whether the connection's own
 * error details belong to the failing call.
 */
#include "core/database/database_error.h"

#include <QDir>

#include <sqlcipher/sqlite3.h>

namespace velora::db {

namespace {
std::string describe(int extendedCode, const QString& message) {
    return QStringLiteral("SQLite error %1: %2").arg(extendedCode).arg(message).toStdString();
}
}  // namespace

DatabaseError::DatabaseError(int extendedCode, QString message)
    : std::runtime_error(describe(extendedCode, message)),
      m_extendedCode(extendedCode),
      m_message(std::move(message)) {}

DatabaseError DatabaseError::fromHandle(sqlite3* db, int rc, const QString& context) {
    // With rc 5 and a handle reporting 517, the low bytes match (517 & 0xff is 5), so the more
    // precise 517 is kept.
    const int extended = db ? sqlite3_extended_errcode(db) : rc;
    // The handle may hold an older error when rc came from elsewhere.
    const int code = (extended & 0xff) == (rc & 0xff) ? extended : rc;
    // sqlite3_errmsg() describes the handle's latest error, so it is used only when that error
    // matches rc.
    QString text = db && code == extended ? QString::fromUtf8(sqlite3_errmsg(db))
                                          : QString::fromUtf8(sqlite3_errstr(rc));
    if (!context.isEmpty())
        text = context + QStringLiteral(": ") + text;
    return DatabaseError(code, text);
}

void DatabaseError::raise(sqlite3* db, int rc, const QString& context) {
    throw fromHandle(db, rc, context);
}

// The base is built first, so the message is formatted before the strings are moved into the
// members.
DamagedLogError::DamagedLogError(QString databasePath, QString keptCopy, QString findings,
                                 bool brokenCommit)
    : DatabaseError(SQLITE_CORRUPT,
                    QStringLiteral("the write-ahead log of %1 holds committed operations that "
                                   "cannot be replayed (%2); a copy is kept as %3")
                        .arg(QDir::toNativeSeparators(databasePath), findings,
                             QDir::toNativeSeparators(keptCopy))),
      m_databasePath(std::move(databasePath)),
      m_keptCopy(std::move(keptCopy)),
      m_findings(std::move(findings)),
      m_brokenCommit(brokenCommit) {}

}  // namespace velora::db
