#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <cstdint>

#include "data/documents/report_doc.h"

namespace velora {

// Turns a report into a one-sheet Office Open XML workbook in memory: six
// package parts generated as text and packed by our own ZIP routine (raw
// deflate, CRC-32). The sheet reads right to left, repeats the title block,
// freezes the header row, filters the table and writes figures as numeric
// cells so that they can be summed and sorted.
class XlsxWriter {
public:
    static QByteArray fromReport(const ReportDoc& doc);

    // The pieces, for tests.
    struct Entry {
        QString name;
        QString content;
    };
    static QList<Entry> parts(const ReportDoc& doc);
    static QByteArray zip(const QList<Entry>& entries, const QDateTime& time);
    static QString sheetName(const QString& title);
    static QString escape(const QString& text);
    // 1 → "A", 26 → "Z", 27 → "AA".
    static QString columnLetters(int column);
    static std::uint32_t crc32(const QByteArray& bytes);
    // The header row's number.
    static int headerRow(const ReportDoc& doc);
};

}  // namespace velora
