#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace velora {

// The date ranges the export dialog offers, in their order.
enum class ReportRange { today, week, month, quarter, year };
// The levels of detail.
enum class ReportDetail { summary, full };
// The file formats.
enum class ReportFormat { pdf, excel };

struct ReportWindow {
    // First and last business date covered, "YYYY-MM-DD".
    QString from;
    QString to;
    bool operator==(const ReportWindow&) const = default;
};

QString reportRangeLabel(ReportRange range);
// The window of a range ending on `businessDate`: the week starts on
// Saturday; the quarter steps three months back by calendar arithmetic (31 May
// gives 3 March in a common year).
ReportWindow reportRangeWindow(ReportRange range, QDate businessDate);
QString reportDetailLabel(ReportDetail detail);
QString reportFormatLabel(ReportFormat format);
QString reportFormatExtension(ReportFormat format);
// "ReportRange.today", "ReportDetail.full", "ReportFormat.pdf".
QString toString(ReportRange range);
QString toString(ReportDetail detail);
QString toString(ReportFormat format);

struct ReportColumn {
    QString title;
    // The column's share of the table width, and the base of its
    // spreadsheet width (positive).
    int width = 1;
    // Numbers: numeric spreadsheet cells, mono font, left to right.
    bool numeric = false;
    // Text that runs left to right (document numbers, dates, batches).
    bool ltr = false;
    // Added up in the totals row.
    bool summed = false;
    bool operator==(const ReportColumn&) const = default;
};

struct ReportCell {
    QString text;
    std::optional<std::int64_t> amount;
    // A percentage such as 12.5 for 12.5 %.
    std::optional<double> percent;

    // `text` when not empty, else the amount as a plain integer, else the
    // percentage in its shortest form ("12.0" for a whole value), else empty.
    QString display() const;
    bool operator==(const ReportCell&) const = default;
};

struct ReportSummaryFigure {
    std::optional<std::int64_t> amount;
    QString label;
    // The figure already formatted.
    QString value;
    bool operator==(const ReportSummaryFigure&) const = default;
};

// One exported report, whatever its kind: a title block, summary figures, a
// table of typed columns and an optional totals row. Immutable once built.
struct ReportDoc {
    QString title;
    // Stem of the file name, one per report kind ("invoices", "stock-value", …).
    QString slug;
    QString pharmacyName;
    ReportRange range = ReportRange::today;
    ReportDetail detail = ReportDetail::summary;
    ReportWindow window;
    QList<ReportSummaryFigure> summary;
    QList<ReportColumn> columns;
    // A row may hold fewer cells than there are columns.
    QList<QList<ReportCell>> rows;
    std::optional<QList<ReportCell>> totals;
    bool landscape = false;
    // The state on one date, without a range.
    bool asOf = false;
    std::optional<QString> note;
    QDateTime generatedAt;

    // "invoices-2025-03-01_2025-03-09", "stock-value-2025-03-09-detailed".
    QString fileName() const;
    // "الشهر الحالي · 2025-03-01 إلى 2025-03-09", "بتاريخ 2025-03-09".
    QString rangeLabel() const;
    bool isEmpty() const { return rows.isEmpty(); }
};

}  // namespace velora
