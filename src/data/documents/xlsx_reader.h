#pragma once

#include <QByteArray>
#include <QString>

#include <stdexcept>

#include "data/documents/text_rows.h"

namespace velora {

// A workbook that could not be read. `tooLarge` marks the refusals of the
// size limits (a row or column beyond the sheet's grid, more cells than a
// product list holds, an entry inflating past its declared size or past what
// one read may hold): the file may be sound, only too big for one import.
class XlsxReadFailure : public std::runtime_error {
public:
    explicit XlsxReadFailure(const QString& message, bool tooLarge = false);
    const QString& message() const { return m_message; }
    bool tooLarge() const { return m_tooLarge; }

private:
    QString m_message;
    bool m_tooLarge;
};

// Reads the cell texts of the first worksheet of an XLSX workbook. The ZIP
// container is read by its central directory and each XML part needed (the
// workbook, its relationships, the shared strings and the one sheet) is
// inflated when asked for, decoded once and scanned once front to back by a
// lenient tag scanner of our own; styles, formulas, dates and the other
// sheets are not looked at.
//
// Row i of the result is sheet row i + 1 (rows the sheet leaves out are empty
// lists); cell j is column j (A = 0). A row is as long as its last cell with
// a text. Numbers read as the sheet writes them (integers as written,
// integral values without a fraction), booleans as "true"/"false", errors as
// none and dates as their serial numbers.
class XlsxReader {
public:
    // Throws `XlsxReadFailure` for every way the bytes cannot be read.
    static TextRows firstSheet(const QByteArray& bytes);

    // The limits of one read.
    static constexpr qint64 kMaxRows = 1'048'576;
    static constexpr qint64 kMaxColumns = 16'384;
    static constexpr qint64 kMaxCells = 4'194'304;
    static constexpr qint64 kMaxInflated = 64LL * 1024 * 1024;
};

}  // namespace velora
