#include "core/database/connection.h"

#include "core/database/app_functions.h"
#include "core/database/database_error.h"
#include "core/database/statement_cache.h"

#include <sqlcipher/sqlite3.h>

#include <cctype>
#include <cstring>
#include <string>
#include <utility>

namespace velora::db {

struct Connection::AuthState {
    bool deletesRowByRow = false;
    // The table a DROP TABLE being prepared names: SQLite checks that drop
    // against a DELETE of the table too, which must stay OK.
    std::string dropping;
    QSet<QString>* readSink = nullptr;
};

namespace {

// Runs one statement; keeps the first column of its first row in `firstValue`.
void runPragma(sqlite3* db, const char* sql, std::optional<QString>* firstValue = nullptr) {
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    if (rc == SQLITE_OK) {
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            if (firstValue && !*firstValue) {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
                *firstValue = QString::fromUtf8(text ? text : "");
            }
        }
        if (rc == SQLITE_DONE)
            rc = SQLITE_OK;
    }
    if (rc != SQLITE_OK) {
        DatabaseError error = DatabaseError::fromHandle(db, rc, QString::fromUtf8(sql));
        sqlite3_finalize(stmt);
        throw error;
    }
    sqlite3_finalize(stmt);
}

constexpr const char* kWal = "PRAGMA journal_mode = WAL";

// Skips blanks, comments and stray semicolons.
std::string_view skipBlank(std::string_view sql) {
    for (;;) {
        while (!sql.empty() &&
               (std::isspace(static_cast<unsigned char>(sql.front())) != 0 || sql.front() == ';')) {
            sql.remove_prefix(1);
        }
        if (sql.starts_with("--")) {
            const auto end = sql.find('\n');
            sql = end == std::string_view::npos ? std::string_view{} : sql.substr(end + 1);
        } else if (sql.starts_with("/*")) {
            const auto end = sql.find("*/", 2);
            sql = end == std::string_view::npos ? std::string_view{} : sql.substr(end + 2);
        } else {
            return sql;
        }
    }
}

// Whether a statement creates, alters or drops schema objects (or changes what
// statements compiled earlier would plan): such a statement is run once and
// makes the cached ones stale.
bool changesSchema(std::string_view sql) {
    sql = skipBlank(sql);
    std::size_t length = 0;
    while (length < sql.size() && std::isalpha(static_cast<unsigned char>(sql[length])) != 0)
        ++length;
    const std::string_view word = sql.substr(0, length);
    for (const char* keyword :
         {"CREATE", "DROP", "ALTER", "ATTACH", "DETACH", "ANALYZE", "REINDEX", "VACUUM"}) {
        if (word.size() == std::strlen(keyword) &&
            sqlite3_strnicmp(word.data(), keyword, static_cast<int>(word.size())) == 0) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::vector<const char*> Connection::setupStatements(const OpenOptions& options) {
    std::vector<const char*> statements{"PRAGMA busy_timeout = 30000"};
    if (options.writer)
        statements.push_back(kWal);
    if (!options.readOnly)
        statements.push_back("PRAGMA journal_size_limit = 6291456");
    // The writer syncs every commit to disk: a sale handed to a customer must
    // survive a power cut at the counter. Readers never commit.
    statements.push_back(options.writer ? "PRAGMA synchronous = FULL"
                                        : "PRAGMA synchronous = NORMAL");
    return statements;
}

int Connection::authorize(void* data, int action, const char* arg1, const char* /*arg2*/,
                          const char* /*db*/, const char* /*trigger*/) {
    auto* state = static_cast<AuthState*>(data);
    const std::string dropping = std::exchange(state->dropping, {});
    if (action == SQLITE_READ && state->readSink && arg1) {
        state->readSink->insert(QString::fromUtf8(arg1));
    } else if ((action == SQLITE_DROP_TABLE || action == SQLITE_DROP_TEMP_TABLE) && arg1) {
        state->dropping = arg1;
    } else if (action == SQLITE_DELETE && state->deletesRowByRow && arg1 &&
               std::strncmp(arg1, "sqlite_", 7) != 0 && dropping != arg1) {
        // IGNORE on a user table's DELETE only turns off the truncate shortcut;
        // the rows are still deleted. The schema tables must stay OK, or
        // DROP statements would silently do nothing.
        return SQLITE_IGNORE;
    }
    return SQLITE_OK;
}

Connection::Connection(sqlite3* db, QString path, bool writer)
    : m_db(db),
      m_path(std::move(path)),
      m_writer(writer),
      m_auth(std::make_unique<AuthState>()),
      m_statements(new detail::StatementCache) {}

Connection::Connection(Connection&& other) noexcept
    : m_db(std::exchange(other.m_db, nullptr)),
      m_path(std::move(other.m_path)),
      m_writer(other.m_writer),
      m_auth(std::move(other.m_auth)),
      m_statements(std::exchange(other.m_statements, nullptr)) {}

Connection& Connection::operator=(Connection&& other) noexcept {
    if (this != &other) {
        closeHandle();
        m_db = std::exchange(other.m_db, nullptr);
        m_path = std::move(other.m_path);
        m_writer = other.m_writer;
        m_auth = std::move(other.m_auth);
        m_statements = std::exchange(other.m_statements, nullptr);
    }
    return *this;
}

Connection::~Connection() {
    closeHandle();
}

void Connection::closeHandle() noexcept {
    // The cached statements go first, so that the handle really closes here.
    if (m_statements)
        std::exchange(m_statements, nullptr)->close();
    // close_v2 defers the close until leftover statements are finalized
    // rather than failing with SQLITE_BUSY.
    sqlite3_close_v2(m_db);
    m_db = nullptr;
}

Connection Connection::open(const OpenOptions& options) {
    const QByteArray path = options.path.toUtf8();
    const int flags =
        (options.readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) |
        SQLITE_OPEN_NOMUTEX;
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(path.constData(), &raw, flags, nullptr);
    // From here the handle is owned, also when the open failed.
    Connection connection(raw, options.path, options.writer);
    if (rc != SQLITE_OK) {
        if (raw)
            sqlite3_db_config(raw, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        DatabaseError::raise(raw, rc, QStringLiteral("open ") + options.path);
    }
    sqlite3_extended_result_codes(raw, 1);

    try {
        installAppFunctions(raw);
        if (options.key) {
            // sqlite3_key takes the passphrase as given; "PRAGMA key = '...'"
            // with doubled quotes hands SQLCipher the very same bytes, so files
            // keyed either way open either way, and the key never passes
            // through SQL text.
            const QByteArray key = options.key->toUtf8();
            const int keyRc = sqlite3_key(raw, key.constData(), static_cast<int>(key.size()));
            if (keyRc != SQLITE_OK)
                DatabaseError::raise(raw, keyRc, QStringLiteral("key"));
        }
        for (const char* statement : setupStatements(options)) {
            std::optional<QString> first;
            runPragma(raw, statement, &first);
            if (std::strcmp(statement, kWal) == 0 && first &&
                first->compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0) {
                throw DatabaseError(SQLITE_ERROR, QStringLiteral("journal mode stayed ") + *first);
            }
        }
        runPragma(raw, "SELECT count(*) FROM sqlite_master");
    } catch (const DatabaseError& error) {
        // Closing the last connection checkpoints a WAL left behind (after a
        // crash) into the file, even on a connection whose key does not fit:
        // a failed open must leave the file and its WAL exactly as they were.
        sqlite3_db_config(raw, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        if (error.code() == SQLITE_NOTADB && options.key) {
            throw WrongKeyError(error.extendedCode(), QStringLiteral("the key does not open ") +
                                                          options.path + QStringLiteral(" (") +
                                                          error.message() + QStringLiteral(")"));
        }
        throw;
    }
    if (options.writer)
        connection.setDeletesRowByRow(true);
    return connection;
}

void Connection::installAuthorizer() {
    const bool needed = m_auth->deletesRowByRow || m_auth->readSink;
    sqlite3_set_authorizer(m_db, needed ? authorize : nullptr, needed ? m_auth.get() : nullptr);
}

void Connection::setDeletesRowByRow(bool on) {
    m_auth->deletesRowByRow = on;
    installAuthorizer();
    // The authorizer's answers are compiled into the statements.
    m_statements->clear();
}

void Connection::setStatementCacheCapacity(std::size_t capacity) {
    m_statements->setCapacity(capacity);
}

std::size_t Connection::cachedStatementCount() const {
    return m_statements->idleCount();
}

sqlite3_stmt* Connection::compile(std::string_view sql, std::string_view* tail) {
    sqlite3_stmt* stmt = nullptr;
    const char* end = nullptr;
    const int rc = sqlite3_prepare_v2(m_db, sql.data(), static_cast<int>(sql.size()), &stmt, &end);
    if (rc != SQLITE_OK)
        DatabaseError::raise(m_db, rc);
    if (tail)
        *tail = end ? sql.substr(static_cast<std::size_t>(end - sql.data())) : std::string_view{};
    return stmt;
}

Statement Connection::cached(std::string_view sql, sqlite3_stmt* fresh) {
    m_statements->held();
    return Statement(fresh, m_statements, std::string(sql), changesSchema(sql));
}

Statement Connection::prepare(std::string_view sql) {
    if (sqlite3_stmt* idle = m_statements->take(sql))
        return Statement(idle, m_statements, std::string(sql), false);
    sqlite3_stmt* stmt = compile(sql);
    if (!stmt)
        throw DatabaseError(SQLITE_MISUSE, QStringLiteral("empty statement"));
    return cached(sql, stmt);
}

Statement Connection::prepareTracked(std::string_view sql, QSet<QString>& readTables) {
    m_auth->readSink = &readTables;
    installAuthorizer();
    struct Restore {
        Connection* self;
        ~Restore() {
            self->m_auth->readSink = nullptr;
            self->installAuthorizer();
        }
    } restore{this};
    sqlite3_stmt* stmt = compile(sql);
    if (!stmt)
        throw DatabaseError(SQLITE_MISUSE, QStringLiteral("empty statement"));
    return Statement(stmt);
}

void Connection::exec(std::string_view sql) {
    if (sqlite3_stmt* idle = m_statements->take(sql)) {
        Statement statement(idle, m_statements, std::string(sql), false);
        while (statement.step()) {
        }
        return;
    }
    std::string_view tail;
    sqlite3_stmt* stmt = compile(sql, &tail);
    if (!stmt)
        return;  // nothing but blanks and comments
    if (skipBlank(tail).empty()) {
        Statement statement = cached(sql, stmt);
        while (statement.step()) {
        }
        return;
    }
    // A script: run as it stands. Scripts are migrations and set-up, which
    // change the schema, so the cache starts afresh.
    sqlite3_finalize(stmt);
    struct ClearAfter {
        detail::StatementCache* cache;
        ~ClearAfter() { cache->clear(); }
    } clearAfter{m_statements};
    // sqlite3_exec needs a terminated string.
    const std::string text(sql);
    char* message = nullptr;
    const int rc = sqlite3_exec(m_db, text.c_str(), nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        const int extended = sqlite3_extended_errcode(m_db);
        QString what = QString::fromUtf8(message ? message : sqlite3_errstr(rc));
        sqlite3_free(message);
        throw DatabaseError((extended & 0xff) == (rc & 0xff) ? extended : rc, what);
    }
}

void Connection::exec(std::string_view sql, const SqlArgs& args) {
    Statement statement = prepare(sql);
    statement.bindAll(args);
    while (statement.step()) {
    }
}

std::optional<SqlValue> Connection::queryValue(std::string_view sql, const SqlArgs& args) {
    Statement statement = prepare(sql);
    statement.bindAll(args);
    if (!statement.step())
        return std::nullopt;
    return statement.columnValue(0);
}

std::int64_t Connection::lastInsertRowId() const {
    return sqlite3_last_insert_rowid(m_db);
}

int Connection::changes() const {
    return sqlite3_changes(m_db);
}

bool Connection::inTransaction() const {
    return sqlite3_get_autocommit(m_db) == 0;
}

}  // namespace velora::db
