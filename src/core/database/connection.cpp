#include "core/database/connection.h"

#include "core/database/app_functions.h"
#include "core/database/database_error.h"

#include <sqlcipher/sqlite3.h>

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
    : m_db(db), m_path(std::move(path)), m_writer(writer), m_auth(std::make_unique<AuthState>()) {}

Connection::Connection(Connection&& other) noexcept
    : m_db(other.m_db),
      m_path(std::move(other.m_path)),
      m_writer(other.m_writer),
      m_auth(std::move(other.m_auth)) {
    other.m_db = nullptr;
}

Connection& Connection::operator=(Connection&& other) noexcept {
    if (this != &other) {
        sqlite3_close_v2(m_db);
        m_db = other.m_db;
        m_path = std::move(other.m_path);
        m_writer = other.m_writer;
        m_auth = std::move(other.m_auth);
        other.m_db = nullptr;
    }
    return *this;
}

Connection::~Connection() {
    // close_v2 defers the close until leftover statements are finalized
    // rather than failing with SQLITE_BUSY.
    sqlite3_close_v2(m_db);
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
}

Statement Connection::prepare(std::string_view sql) {
    sqlite3_stmt* stmt = nullptr;
    const int rc =
        sqlite3_prepare_v2(m_db, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr);
    if (rc != SQLITE_OK)
        DatabaseError::raise(m_db, rc);
    if (!stmt)
        throw DatabaseError(SQLITE_MISUSE, QStringLiteral("empty statement"));
    return Statement(stmt);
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
    return prepare(sql);
}

void Connection::exec(std::string_view sql) {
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
