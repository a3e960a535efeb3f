#pragma once

#include "core/database/sql_value.h"
#include "core/database/statement.h"

#include <QSet>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

struct sqlite3;

namespace velora::db {

struct OpenOptions {
    QString path;
    // SQLCipher passphrase; none opens the file unencrypted.
    std::optional<QString> key;
    // The pool's one write connection: switches the file to WAL.
    bool writer = false;
    // Opened read-only; such a connection never writes, so it skips the journal
    // size limit and never creates the file.
    bool readOnly = false;
};

// One SQLite connection (move-only). Used on one thread at a time; statements
// prepared on it must be gone before it is.
class Connection {
public:
    // Opens the file and runs, in order: the key, "PRAGMA busy_timeout = 30000",
    // "PRAGMA journal_mode = WAL" (writer), "PRAGMA journal_size_limit = 6291456"
    // (unless read-only), "PRAGMA synchronous = FULL" (writer; NORMAL on the
    // others), then one read of the
    // schema so that a key that does not fit fails here with WrongKeyError
    // rather than on some later query. The file is never altered by a failed
    // open.
    static Connection open(const OpenOptions& options);
    // The statements open() runs after the key, in their order.
    static std::vector<const char*> setupStatements(const OpenOptions& options);

    Connection(Connection&& other) noexcept;
    Connection& operator=(Connection&& other) noexcept;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection();

    Statement prepare(std::string_view sql);
    // Prepares `sql` and adds to `readTables` every table it reads (views are
    // seen through to their tables).
    Statement prepareTracked(std::string_view sql, QSet<QString>& readTables);

    // One or more statements without values.
    void exec(std::string_view sql);
    // One statement with bound values, run to its end.
    void exec(std::string_view sql, const SqlArgs& args);
    // The first column of the first row; nullopt when there is no row (a NULL
    // in that cell is a SqlValue holding nullptr).
    std::optional<SqlValue> queryValue(std::string_view sql, const SqlArgs& args = {});

    std::int64_t lastInsertRowId() const;
    int changes() const;
    // True while a transaction is open on this connection.
    bool inTransaction() const;

    sqlite3* handle() const { return m_db; }
    const QString& path() const { return m_path; }
    bool isWriter() const { return m_writer; }

    // Makes DELETE without WHERE remove rows one by one, so that the update
    // hook sees them (SQLite's truncate shortcut bypasses it).
    void setDeletesRowByRow(bool on);

private:
    struct AuthState;
    Connection(sqlite3* db, QString path, bool writer);
    void installAuthorizer();
    static int authorize(void* data, int action, const char* arg1, const char* arg2, const char* db,
                         const char* trigger);

    sqlite3* m_db = nullptr;
    QString m_path;
    bool m_writer = false;
    std::unique_ptr<AuthState> m_auth;
};

}  // namespace velora::db
