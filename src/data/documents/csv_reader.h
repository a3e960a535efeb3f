#pragma once

#include <QByteArray>
#include <QString>

#include <stdexcept>

#include "data/documents/text_rows.h"

namespace velora {

// A delimited text that could not be read: "not utf-8" when the bytes are
// neither UTF-16 with its mark nor well-formed UTF-8, or, with `tooLarge`,
// more rows or cells than a product list holds.
class CsvReadFailure : public std::runtime_error {
public:
    explicit CsvReadFailure(const QString& message, bool tooLarge = false);
    const QString& message() const { return m_message; }
    bool tooLarge() const { return m_tooLarge; }

private:
    QString m_message;
    bool m_tooLarge;
};

// Reads a CSV file into rows of cells: UTF-16 by its byte-order mark, else
// strict UTF-8 (a UTF-8 mark skipped); the delimiter is the one of comma,
// semicolon and tab met most often on the first line outside quotes (ties in
// that order). Quoted cells may hold delimiters, line breaks and doubled
// quotes; an unquoted empty cell is none, a quoted one an empty text; a blank
// line is an empty row; CR, LF and CR LF end a row alike.
class CsvReader {
public:
    static TextRows rows(const QByteArray& bytes);

    static constexpr qint64 kMaxRows = 1'048'576;
    static constexpr qint64 kMaxCells = 4'194'304;
};

}  // namespace velora
