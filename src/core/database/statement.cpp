/*
 * Wraps one prepared SQLite statement, from binding through stepping to reading columns, and
 * raises SQLite errors as DatabaseError. Parameters count from 1, columns from 0, and column
 * values are there only while the last step returned true. A reset must come before binding for
 * another run. The handle has one owner at a time, which finalizes it or gives it back to its
 * cache.
 */
#include "core/database/statement.h"

#include "core/database/database_error.h"
#include "core/database/statement_cache.h"

#include <sqlcipher/sqlite3.h>

namespace velora::db {

// Gives up the statement held so far before taking the other's, or it would leak. The other is
// left with a null handle, so its destructor does nothing; the self check keeps an object from
// releasing its own statement.
Statement& Statement::operator=(Statement&& other) noexcept {
    if (this != &other) {
        release();
        m_stmt = std::exchange(other.m_stmt, nullptr);
        m_cache = std::exchange(other.m_cache, nullptr);
        m_sql = std::move(other.m_sql);
        m_changesSchema = other.m_changesSchema;
    }
    return *this;
}

Statement::~Statement() {
    release();
}

void Statement::release() noexcept {
    if (!m_stmt)
        return;
    if (!m_cache) {
        sqlite3_finalize(m_stmt);
    } else {
        detail::StatementCache* cache = std::exchange(m_cache, nullptr);
        // Statements compiled before a schema change would recompile on their
        // next step anyway; dropping them keeps the cache to the current
        // schema. The clear comes first: giving back may delete a closed cache.
        if (m_changesSchema)
            cache->clear();
        cache->giveBack(std::move(m_sql), m_stmt, !m_changesSchema);
    }
    m_stmt = nullptr;
}

void Statement::check(int rc, const char* what) const {
    if (rc != SQLITE_OK)
        DatabaseError::raise(sqlite3_db_handle(m_stmt), rc, QString::fromUtf8(what));
}

Statement& Statement::bind(int index1, std::nullptr_t) {
    check(sqlite3_bind_null(m_stmt, index1), "bind");
    return *this;
}

Statement& Statement::bind(int index1, std::int64_t value) {
    check(sqlite3_bind_int64(m_stmt, index1, value), "bind");
    return *this;
}

Statement& Statement::bind(int index1, double value) {
    check(sqlite3_bind_double(m_stmt, index1, value), "bind");
    return *this;
}

Statement& Statement::bind(int index1, const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because utf8 is destroyed on
    // return. The length counts bytes, not characters: "é" is 2.
    check(sqlite3_bind_text64(m_stmt, index1, utf8.constData(),
                              static_cast<sqlite3_uint64>(utf8.size()), SQLITE_TRANSIENT,
                              SQLITE_UTF8),
          "bind");
    return *this;
}

Statement& Statement::bind(int index1, const char* utf8Text) {
    if (!utf8Text)
        return bind(index1, nullptr);
    check(sqlite3_bind_text(m_stmt, index1, utf8Text, -1, SQLITE_TRANSIENT), "bind");
    return *this;
}

Statement& Statement::bind(int index1, const QByteArray& blob) {
    // A null QByteArray would bind NULL through a null pointer; an empty blob is
    // still a blob.
    check(sqlite3_bind_blob64(m_stmt, index1, blob.isNull() ? "" : blob.constData(),
                              static_cast<sqlite3_uint64>(blob.size()), SQLITE_TRANSIENT),
          "bind");
    return *this;
}

Statement& Statement::bind(int index1, const SqlValue& value) {
    // The variant's five alternatives each match a bind overload exactly, so the call never comes
    // back to this one.
    std::visit([&](const auto& v) { bind(index1, v); }, static_cast<const SqlVariant&>(value));
    return *this;
}

Statement& Statement::bindAll(const SqlArgs& args) {
    const int expected = sqlite3_bind_parameter_count(m_stmt);
    // SQLite itself would run with too few values and treat the unbound parameters as NULL. With
    // three placeholders and two values the text reads "statement takes 3 values, 2 given".
    if (static_cast<int>(args.size()) != expected) {
        throw DatabaseError(
            SQLITE_RANGE,
            QStringLiteral("statement takes %1 values, %2 given").arg(expected).arg(args.size()));
    }
    for (std::size_t i = 0; i < args.size(); ++i)
        bind(static_cast<int>(i) + 1, args[i]);
    return *this;
}

bool Statement::step() {
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    DatabaseError::raise(sqlite3_db_handle(m_stmt), rc);
}

void Statement::reset() {
    // reset() repeats the error of the last step; that error was already thrown.
    sqlite3_reset(m_stmt);
    // sqlite3_reset keeps the bound values, so without this a parameter left unbound in the next
    // run would reuse the old one.
    sqlite3_clear_bindings(m_stmt);
}

int Statement::columnCount() const {
    return sqlite3_column_count(m_stmt);
}

QString Statement::columnName(int index) const {
    const char* name = sqlite3_column_name(m_stmt, index);
    return name ? QString::fromUtf8(name) : QString();
}

// ASCII case is ignored and the first match wins: with columns named id at 0 and 2, the result is
// 0. Each call scans the names again, so a loop over rows should look the index up once.
int Statement::columnIndex(const char* name) const {
    const int count = sqlite3_column_count(m_stmt);
    for (int i = 0; i < count; ++i) {
        const char* column = sqlite3_column_name(m_stmt, i);
        if (column && sqlite3_stricmp(column, name) == 0)
            return i;
    }
    throw DatabaseError(SQLITE_RANGE,
                        QStringLiteral("no result column named ") + QString::fromUtf8(name));
}

bool Statement::isNull(int index) const {
    return sqlite3_column_type(m_stmt, index) == SQLITE_NULL;
}

std::int64_t Statement::columnInt(int index) const {
    return sqlite3_column_int64(m_stmt, index);
}

double Statement::columnDouble(int index) const {
    return sqlite3_column_double(m_stmt, index);
}

QString Statement::columnText(int index) const {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, index));
    // Asked for after sqlite3_column_text, so that the count belongs to the UTF-8 form just
    // produced.
    const int bytes = sqlite3_column_bytes(m_stmt, index);
    return text ? QString::fromUtf8(text, bytes) : QString();
}

// SQLite gives a null pointer for a zero-length blob too, so that and NULL both come back as a
// null QByteArray; columnValue still separates them by type.
QByteArray Statement::columnBlob(int index) const {
    const auto* data = static_cast<const char*>(sqlite3_column_blob(m_stmt, index));
    const int bytes = sqlite3_column_bytes(m_stmt, index);
    return data ? QByteArray(data, bytes) : QByteArray();
}

SqlValue Statement::columnValue(int index) const {
    // Goes by the type of the value in this row, not the column's declared type, so one column can
    // give different alternatives on different rows.
    switch (sqlite3_column_type(m_stmt, index)) {
        case SQLITE_INTEGER:
            return columnInt(index);
        case SQLITE_FLOAT:
            return columnDouble(index);
        case SQLITE_TEXT:
            return columnText(index);
        case SQLITE_BLOB:
            return columnBlob(index);
        default:
            return nullptr;
    }
}

std::optional<QString> Statement::columnTextOrNull(int index) const {
    // The type is asked before the text is read, since SQLite leaves it undefined once a
    // conversion has happened.
    if (isNull(index))
        return std::nullopt;
    return columnText(index);
}

std::optional<std::int64_t> Statement::columnIntOrNull(int index) const {
    if (isNull(index))
        return std::nullopt;
    return columnInt(index);
}

}  // namespace velora::db
