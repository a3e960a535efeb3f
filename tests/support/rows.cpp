/*
 * Builds the text of INSERT statements for synchronised tables from the few cells a test cares
 * about; running the SQL is left to the caller. The row function lays its struct's fields over the
 * free-form cells and hands them to the generic builder, which checks every name against the
 * schema catalog and then walks the table's columns in catalog order. Values for required columns
 * nobody gave are derived from the column's declaration and name. Generated keys come from one
 * counter shared by all tables, so the text depends on earlier calls.
 */
#include "support/rows.h"

#include "core/database/schema/schema_catalog.h"

#include <stdexcept>

namespace velora::testing {

namespace {

bool rowsHas(const std::string& text, const char* part) {
    return text.find(part) != std::string::npos;
}

bool rowsEndsWith(const std::string& text, const char* tail) {
    const std::string t(tail);
    // The size test comes first because the unsigned subtraction would wrap for a text shorter
    // than the tail.
    return text.size() >= t.size() && text.compare(text.size() - t.size(), t.size(), t) == 0;
}

// Doubles each single quote so it can't end the SQL literal early: O'Neil becomes 'O''Neil'.
std::string rowsQuoted(const std::string& text) {
    std::string out = "'";
    for (const char c : text) {
        out += c;
        if (c == '\'')
            out += '\'';
    }
    return out + "'";
}

// The first value of "CHECK (name IN ('a', ...))", if the column has one.
std::optional<std::string> rowsFirstAllowed(const std::string& declaration) {
    const auto in = declaration.find(" IN ('");
    if (in == std::string::npos)
        return std::nullopt;
    // Skips the six characters matched, so `IN ('open', 'closed')` yields open.
    const auto start = in + 6;
    const auto end = declaration.find('\'', start);
    return declaration.substr(start, end - start);
}

// The order of the tests matters: an allowed value wins over everything, since a generic filler
// would break the CHECK, and a key must be unique before its name is considered.
std::string rowsFiller(const std::string& table, const db::ColumnDef& column) {
    static int serial = 0;
    if (auto allowed = rowsFirstAllowed(column.declaration))
        return *allowed;
    if (rowsHas(column.declaration, "PRIMARY KEY"))
        return table + "-" + std::to_string(++serial);
    if (column.name == "pharmacy_id")
        return "ph";
    if (rowsEndsWith(column.name, "_at"))
        return "2026-03-10T06:00:00.000Z";
    if (rowsEndsWith(column.name, "date"))
        return "2026-03-10";
    if (column.declaration.rfind("INTEGER", 0) == 0 || column.declaration.rfind("REAL", 0) == 0)
        return "0";
    return "x";
}

std::string rowsLiteral(const db::ColumnDef& column, const std::optional<std::string>& value) {
    if (!value)
        return "NULL";
    const bool number =
        column.declaration.rfind("INTEGER", 0) == 0 || column.declaration.rfind("REAL", 0) == 0;
    // Digits, sign and point go in bare, as -12.5; other text, or an empty one, is quoted even in
    // a numeric column.
    if (number && !value->empty() && value->find_first_not_of("-0123456789.") == std::string::npos)
        return *value;
    return rowsQuoted(*value);
}

// An absent value leaves the cell untouched, so one already given through `more` survives.
void rowsPut(RowCells& cells, const char* column, const std::optional<std::string>& value) {
    if (value)
        cells[column] = *value;
}

}  // namespace

std::string insertRow(const std::string& table, const RowCells& cells) {
    const db::TableDef* def = db::findSyncedTable(table);
    if (!def)
        throw std::invalid_argument("no synchronised table " + table);
    // The loop further down visits catalog columns only, so a misspelt name would otherwise vanish
    // silently.
    for (const auto& [name, value] : cells) {
        bool known = false;
        for (const db::ColumnDef& c : def->columns)
            known = known || c.name == name;
        if (!known)
            throw std::invalid_argument("no column " + name + " in " + table);
    }
    std::string names;
    std::string values;
    for (const db::ColumnDef& c : def->columns) {
        const auto given = cells.find(c.name);
        std::string literal;
        if (given != cells.end()) {
            literal = rowsLiteral(c, given->second);
        } else if (rowsHas(c.declaration, "NOT NULL") && !rowsHas(c.declaration, "DEFAULT")) {
            literal = rowsLiteral(c, rowsFiller(table, c));
        } else {
            // Left out of the statement, so the database applies its own default or NULL.
            continue;
        }
        names += (names.empty() ? "" : ", ") + c.name;
        values += (values.empty() ? "" : ", ") + literal;
    }
    return "INSERT INTO " + table + " (" + names + ") VALUES (" + values + ")";
}

std::string shift(const ShiftRow& row) {
    RowCells cells = row.more;
    rowsPut(cells, "id", row.id);
    rowsPut(cells, "pharmacy_id", row.pharmacy_id);
    rowsPut(cells, "terminal_id", row.terminal_id);
    rowsPut(cells, "shift_no", row.shift_no);
    rowsPut(cells, "status", row.status);
    rowsPut(cells, "opened_by", row.opened_by);
    rowsPut(cells, "opened_at", row.opened_at);
    rowsPut(cells, "business_date", row.business_date);
    rowsPut(cells, "closed_by", row.closed_by);
    rowsPut(cells, "closed_at", row.closed_at);
    return insertRow("shifts", cells);
}

}  // namespace velora::testing
