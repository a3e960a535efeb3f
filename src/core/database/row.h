#pragma once

#include "core/database/database_error.h"
#include "core/database/sql_value.h"
#include "core/database/statement.h"

#include <QByteArray>
#include <QString>

#include <concepts>
#include <cstdint>
#include <optional>
#include <type_traits>
#include <vector>

namespace velora::db {

namespace detail {

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

}  // namespace detail

// The types a column reads as: integers (bool, int, std::int64_t), double,
// QString, QByteArray, SqlValue, and std::optional of any of them.
template <class T>
concept ColumnType = std::same_as<T, bool> || std::same_as<T, int> ||
    std::same_as<T, std::int64_t> || std::same_as<T, double> || std::same_as<T, QString> ||
    std::same_as<T, QByteArray> || std::same_as<T, SqlValue> ||
    (detail::IsOptional<T>::value && !detail::IsOptional<typename T::value_type>::value &&
     (std::same_as<typename T::value_type, bool> || std::same_as<typename T::value_type, int> ||
      std::same_as<typename T::value_type, std::int64_t> ||
      std::same_as<typename T::value_type, double> ||
      std::same_as<typename T::value_type, QString> ||
      std::same_as<typename T::value_type, QByteArray>));

// The current row of a statement, read by column name, so that a SELECT whose
// columns are reordered cannot shift fields silently: a name that is not in
// the result fails. A NULL read as a plain type fails too; read it as an
// optional where the column may hold none:
//   CatalogueItem{row.get<QString>("product_id"), row.get<QString>("name"),
//                 row.get<std::int64_t>("on_hand"), row.get<std::optional<QString>>("expiry")}
class Row {
public:
    explicit Row(const Statement& statement) : m_statement(statement) {}

    template <ColumnType T>
    T get(const char* name) const {
        return at<T>(m_statement.columnIndex(name), name);
    }
    // By position, for single-column reads.
    template <ColumnType T>
    T get(int index) const {
        return at<T>(index, nullptr);
    }
    bool isNull(const char* name) const { return m_statement.isNull(name); }

    const Statement& statement() const { return m_statement; }

private:
    template <class T>
    T at(int index, const char* name) const {
        if constexpr (std::same_as<T, SqlValue>) {
            return m_statement.columnValue(index);
        } else if constexpr (detail::IsOptional<T>::value) {
            if (m_statement.isNull(index))
                return std::nullopt;
            return plain<typename T::value_type>(index);
        } else {
            if (m_statement.isNull(index))
                throwNull(index, name);
            return plain<T>(index);
        }
    }

    template <class T>
    T plain(int index) const {
        if constexpr (std::same_as<T, bool>) {
            return m_statement.columnInt(index) != 0;
        } else if constexpr (std::same_as<T, int>) {
            return static_cast<int>(m_statement.columnInt(index));
        } else if constexpr (std::same_as<T, std::int64_t>) {
            return m_statement.columnInt(index);
        } else if constexpr (std::same_as<T, double>) {
            return m_statement.columnDouble(index);
        } else if constexpr (std::same_as<T, QString>) {
            return m_statement.columnText(index);
        } else {
            return m_statement.columnBlob(index);
        }
    }

    [[noreturn]] void throwNull(int index, const char* name) const {
        throw DatabaseError(
            25 /* SQLITE_RANGE */,
            QStringLiteral("column %1 is NULL; read it as an optional")
                .arg(name ? QString::fromUtf8(name) : m_statement.columnName(index)));
    }

    const Statement& m_statement;
};

// Steps `statement` and maps its first row (none when there is no row).
template <class Map>
auto mapOne(Statement& statement, Map& map)
    -> std::optional<std::invoke_result_t<Map&, const Row&>> {
    if (!statement.step())
        return std::nullopt;
    return map(Row(statement));
}

// Steps `statement` to its end and maps every row.
template <class Map>
auto mapAll(Statement& statement, Map& map) -> std::vector<std::invoke_result_t<Map&, const Row&>> {
    std::vector<std::invoke_result_t<Map&, const Row&>> rows;
    while (statement.step())
        rows.push_back(map(Row(statement)));
    return rows;
}

}  // namespace velora::db
