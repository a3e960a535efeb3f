#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <functional>
#include <string>

#include "data/documents/report_doc.h"

namespace velora {

// Turns a report into a one-sheet Office Open XML workbook in memory: six
// package parts generated as text and packed by our own ZIP routine (raw
// deflate, CRC-32). The sheet reads right to left, repeats the title block,
// freezes the header row, filters the table and writes figures as numeric
// cells so that they can be summed and sorted.
//
// The sheet is written once, as UTF-8, straight into one buffer (cells,
// escaping and numbers appended in place), and each part is deflated straight
// into the file's buffer behind its header: no part is copied on its way.
class XlsxWriter {
public:
    // `progress`, when given, hears (rows written, rows) now and then while
    // the sheet is written, on the writing thread.
    using Progress = std::function<void(qsizetype done, qsizetype total)>;
    static QByteArray fromReport(const ReportDoc& doc, const Progress& progress = {});

    // The pieces, for tests.
    struct Entry {
        QString name;
        // The part's XML as UTF-8.
        QByteArray content;
    };
    static QList<Entry> parts(const ReportDoc& doc, const Progress& progress = {});
    static QByteArray zip(const QList<Entry>& entries, const QDateTime& time);
    static QString sheetName(const QString& title);
    // The text as XML character data: & " < > escaped; tab, line feed and
    // carriage return kept; every other C0 control, unpaired surrogate and
    // Unicode non-character (U+FDD0–U+FDEF, and the last two code points of
    // every plane, U+FFFE and U+FFFF among them) dropped, since no XML reader
    // accepts or keeps them.
    static QString escape(const QString& text);
    // The same, appended to UTF-8 bytes.
    static void appendEscaped(std::string& out, QStringView text);
    // 1 → "A", 26 → "Z", 27 → "AA".
    static QString columnLetters(int column);
    static std::uint32_t crc32(const QByteArray& bytes);
    // The header row's number.
    static int headerRow(const ReportDoc& doc);
};

}  // namespace velora
