#pragma once

#include <QByteArray>
#include <QString>

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

namespace velora::db {

using SqlVariant = std::variant<std::nullptr_t, std::int64_t, double, QString, QByteArray>;

// One SQLite value: NULL, INTEGER, REAL, TEXT or BLOB (QByteArray). Values only
// ever reach SQL through bound parameters. Made from any of those, from any
// integer (bool is 0 or 1), from UTF-8 text, and from an optional of any of
// them (none is NULL), so repository code binds its fields as they are:
//   c.exec("UPDATE batches SET expiry_date = ? WHERE id = ?", {batch.expiry, batch.id});
// It is a std::variant: std::get, std::get_if, std::holds_alternative and
// std::visit work on it.
struct SqlValue : SqlVariant {
    SqlValue() : SqlVariant(nullptr) {}
    SqlValue(std::nullptr_t) : SqlVariant(nullptr) {}
    SqlValue(std::nullopt_t) : SqlVariant(nullptr) {}
    template <std::integral I>
    SqlValue(I value) : SqlVariant(static_cast<std::int64_t>(value)) {}
    template <std::floating_point F>
    SqlValue(F value) : SqlVariant(static_cast<double>(value)) {}
    SqlValue(const QString& text) : SqlVariant(text) {}
    SqlValue(QString&& text) : SqlVariant(std::move(text)) {}
    SqlValue(const QByteArray& blob) : SqlVariant(blob) {}
    SqlValue(QByteArray&& blob) : SqlVariant(std::move(blob)) {}
    // UTF-8 text; a null pointer is NULL.
    SqlValue(const char* utf8)
        : SqlVariant(utf8 ? SqlVariant(QString::fromUtf8(utf8)) : SqlVariant(nullptr)) {}
    SqlValue(const SqlVariant& value) : SqlVariant(value) {}
    SqlValue(SqlVariant&& value) : SqlVariant(std::move(value)) {}
    template <class T>
    SqlValue(const std::optional<T>& value)
        : SqlVariant(value ? SqlVariant(SqlValue(*value)) : SqlVariant(nullptr)) {}

    bool isNull() const { return std::holds_alternative<std::nullptr_t>(*this); }
};

using SqlArgs = std::vector<SqlValue>;

}  // namespace velora::db
