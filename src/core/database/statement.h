#pragma once

#include "core/database/sql_value.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

struct sqlite3_stmt;

namespace velora::db {

namespace detail {
class StatementCache;
}

// One prepared statement (move-only). Used on the thread of its connection and
// never outlives it. Parameter indexes start at 1, column indexes at 0.
//
// One that came from Connection::prepare goes back to the connection's
// statement cache when it is destroyed (reset, bindings cleared) instead of
// being finalized.
class Statement {
public:
    explicit Statement(sqlite3_stmt* stmt) : m_stmt(stmt) {}
    Statement(Statement&& other) noexcept
        : m_stmt(std::exchange(other.m_stmt, nullptr)),
          m_cache(std::exchange(other.m_cache, nullptr)),
          m_sql(std::move(other.m_sql)),
          m_changesSchema(other.m_changesSchema) {}
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement();

    Statement& bind(int index1, std::nullptr_t);
    Statement& bind(int index1, std::int64_t value);
    Statement& bind(int index1, int value) {
        return bind(index1, static_cast<std::int64_t>(value));
    }
    Statement& bind(int index1, double value);
    Statement& bind(int index1, const QString& text);
    Statement& bind(int index1, const char* utf8Text);
    Statement& bind(int index1, const QByteArray& blob);
    Statement& bind(int index1, const SqlValue& value);
    // Binds args[i] to parameter i + 1.
    Statement& bindAll(const SqlArgs& args);

    // True when a row is ready, false when the statement has run to its end.
    bool step();
    // Back to the start, every parameter cleared to NULL.
    void reset();

    int columnCount() const;
    QString columnName(int index) const;
    // The index of the result column named `name` (case-insensitive); throws
    // DatabaseError when there is none.
    int columnIndex(const char* name) const;

    bool isNull(int index) const;
    std::int64_t columnInt(int index) const;
    double columnDouble(int index) const;
    QString columnText(int index) const;
    QByteArray columnBlob(int index) const;
    SqlValue columnValue(int index) const;
    std::optional<QString> columnTextOrNull(int index) const;
    std::optional<std::int64_t> columnIntOrNull(int index) const;

    bool isNull(const char* name) const { return isNull(columnIndex(name)); }
    std::int64_t columnInt(const char* name) const { return columnInt(columnIndex(name)); }
    double columnDouble(const char* name) const { return columnDouble(columnIndex(name)); }
    QString columnText(const char* name) const { return columnText(columnIndex(name)); }
    QByteArray columnBlob(const char* name) const { return columnBlob(columnIndex(name)); }
    SqlValue columnValue(const char* name) const { return columnValue(columnIndex(name)); }
    std::optional<QString> columnTextOrNull(const char* name) const {
        return columnTextOrNull(columnIndex(name));
    }
    std::optional<std::int64_t> columnIntOrNull(const char* name) const {
        return columnIntOrNull(columnIndex(name));
    }

    sqlite3_stmt* handle() const { return m_stmt; }

private:
    friend class Connection;
    // A statement held from `cache`: given back under `sql` when destroyed. A
    // statement that changes the schema is finalized instead, and empties the
    // cache once it has run.
    Statement(sqlite3_stmt* stmt, detail::StatementCache* cache, std::string sql,
              bool changesSchema)
        : m_stmt(stmt), m_cache(cache), m_sql(std::move(sql)), m_changesSchema(changesSchema) {}
    void check(int rc, const char* what) const;
    void release() noexcept;

    sqlite3_stmt* m_stmt = nullptr;
    detail::StatementCache* m_cache = nullptr;
    std::string m_sql;
    bool m_changesSchema = false;
};

}  // namespace velora::db
