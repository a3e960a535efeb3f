#pragma once

#include "core/database/row.h"
#include "core/database/sql_value.h"
#include "core/database/statement.h"

#include <QSet>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace velora::db {

namespace detail {
class StatementCache;
}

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

    // A statement from the connection's cache (reset, no values bound), or
    // freshly prepared; it returns to the cache when the Statement goes. A
    // statement that creates, alters or drops schema objects is not kept, and
    // empties the cache once it has gone.
    Statement prepare(std::string_view sql);
    // Prepares `sql` afresh (never from the cache) and adds to `readTables`
    // every table it reads (views are seen through to their tables).
    Statement prepareTracked(std::string_view sql, QSet<QString>& readTables);

    // One or more statements without values. A single statement goes through
    // the statement cache; a script of several runs as it stands and empties
    // the cache.
    void exec(std::string_view sql);
    // One statement with bound values, run to its end.
    void exec(std::string_view sql, const SqlArgs& args);
    // The first column of the first row; nullopt when there is no row (a NULL
    // in that cell is a SqlValue holding nullptr).
    std::optional<SqlValue> queryValue(std::string_view sql, const SqlArgs& args = {});

    // The first column of the first row as T; none when there is no row or the
    // cell is NULL:
    //   c.queryOne<QString>("SELECT value FROM device_state WHERE id = ?", {key})
    template <ColumnType T>
    requires(!detail::IsOptional<T>::value) std::optional<T> queryOne(std::string_view sql,
                                                                      const SqlArgs& args = {}) {
        Statement statement = prepare(sql);
        statement.bindAll(args);
        if (!statement.step())
            return std::nullopt;
        return Row(statement).get<std::optional<T>>(0);
    }
    // The first row through map(const Row&); none when there is no row.
    template <class Map>
    requires std::invocable<Map&, const Row&>
    auto queryOne(std::string_view sql, const SqlArgs& args, Map map) {
        Statement statement = prepare(sql);
        statement.bindAll(args);
        return mapOne(statement, map);
    }
    // Every row through map(const Row&).
    template <class Map>
    requires std::invocable<Map&, const Row&>
    auto queryAll(std::string_view sql, const SqlArgs& args, Map map) {
        Statement statement = prepare(sql);
        statement.bindAll(args);
        return mapAll(statement, map);
    }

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

    // Idle statements the cache keeps at most (64 by default); for tests and
    // measurements.
    void setStatementCacheCapacity(std::size_t capacity);
    std::size_t cachedStatementCount() const;

private:
    struct AuthState;
    Connection(sqlite3* db, QString path, bool writer);
    void installAuthorizer();
    static int authorize(void* data, int action, const char* arg1, const char* arg2, const char* db,
                         const char* trigger);
    // Compiles the first statement of `sql`; `tail` gets what follows it.
    sqlite3_stmt* compile(std::string_view sql, std::string_view* tail = nullptr);
    Statement cached(std::string_view sql, sqlite3_stmt* fresh);
    void closeHandle() noexcept;

    sqlite3* m_db = nullptr;
    QString m_path;
    bool m_writer = false;
    std::unique_ptr<AuthState> m_auth;
    detail::StatementCache* m_statements = nullptr;
};

}  // namespace velora::db
