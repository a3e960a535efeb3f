#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <variant>
#include <vector>

namespace velora::db {

// One SQLite value: NULL, INTEGER, REAL, TEXT or BLOB (QByteArray). Values only
// ever reach SQL through bound parameters.
using SqlValue = std::variant<std::nullptr_t, std::int64_t, double, QString, QByteArray>;
using SqlArgs = std::vector<SqlValue>;

}  // namespace velora::db
