#pragma once

#include <QString>

#include <stdexcept>

struct sqlite3;

namespace velora::db {

// A failure reported by SQLite, with its result codes and message.
class DatabaseError : public std::runtime_error {
public:
    DatabaseError(int extendedCode, QString message);

    // The primary result code (SQLITE_BUSY, SQLITE_CONSTRAINT, ...).
    int code() const { return m_extendedCode & 0xff; }
    int extendedCode() const { return m_extendedCode; }
    QString message() const { return m_message; }

    // The last error of `db`, with `context` (what was being done) in front.
    static DatabaseError fromHandle(sqlite3* db, int rc, const QString& context = {});
    // Throws the fitting subclass for `rc` (never returns).
    [[noreturn]] static void raise(sqlite3* db, int rc, const QString& context = {});

private:
    int m_extendedCode;
    QString m_message;
};

// The key does not open the file: SQLCipher reads it as not a database.
class WrongKeyError : public DatabaseError {
public:
    using DatabaseError::DatabaseError;
};

// write() was called from inside a write body of the same pool; waiting for it
// would deadlock, so it is refused at once.
class NestedWriteError : public DatabaseError {
public:
    using DatabaseError::DatabaseError;
};

// Work was handed to a pool that is closed or closing.
class PoolClosedError : public DatabaseError {
public:
    using DatabaseError::DatabaseError;
};

// The open of a database whose write-ahead log holds committed frames that
// SQLite would not replay: the file is not opened for work. Nothing was
// opened, replayed or folded; the log is as it was, and a byte-identical copy
// is kept beside the file (see WalGuard).
class DamagedLogError : public DatabaseError {
public:
    DamagedLogError(QString databasePath, QString keptCopy, QString findings, bool brokenCommit);

    const QString& databasePath() const { return m_databasePath; }
    const QString& keptCopy() const { return m_keptCopy; }
    // What the guard found, in one English line.
    const QString& findings() const { return m_findings; }
    // The last committed frame itself is damaged.
    bool brokenCommit() const { return m_brokenCommit; }

private:
    QString m_databasePath;
    QString m_keptCopy;
    QString m_findings;
    bool m_brokenCommit;
};

}  // namespace velora::db
