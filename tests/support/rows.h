#pragma once

// Rows for seeding, driven by the schema catalogue: a test names the cells it
// cares about and every other required column (NOT NULL without a default) is
// filled with a value that fits it, so a column added to the catalogue never
// breaks a seed. Fillers: the first allowed value of an enumeration, a fresh
// "<table>-<n>" for the key, "ph" for the pharmacy the fixtures seed,
// "2026-03-10" for dates, "2026-03-10T06:00:00.000Z" for times ("…_at"), 0 for
// integers and "x" for other text.
//
//   sql({shift({.id = "s2", .terminal_id = "t2", .business_date = "2026-03-08"})});
//   sql({insertRow("terminals", {{"id", "t2"}, {"code", "T2"}})});

#include <map>
#include <optional>
#include <string>

namespace velora::testing {

// Column → value as text; integer columns take digits, std::nullopt is NULL.
using RowCells = std::map<std::string, std::optional<std::string>>;

// The INSERT statement of one row of the synchronised table `table`. Throws
// std::invalid_argument for a table or column the catalogue does not know.
std::string insertRow(const std::string& table, const RowCells& cells);

struct ShiftRow {
    std::optional<std::string> id = std::nullopt;
    std::optional<std::string> pharmacy_id = std::nullopt;
    std::optional<std::string> terminal_id = std::nullopt;
    std::optional<std::string> shift_no = std::nullopt;
    std::optional<std::string> status = std::nullopt;
    std::optional<std::string> opened_by = std::nullopt;
    std::optional<std::string> opened_at = std::nullopt;
    std::optional<std::string> business_date = std::nullopt;
    std::optional<std::string> closed_by = std::nullopt;
    std::optional<std::string> closed_at = std::nullopt;
    RowCells more = {};  // any other column
};
std::string shift(const ShiftRow& row);

}  // namespace velora::testing
