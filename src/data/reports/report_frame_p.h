#pragma once

// Within the reports area only. What every report document shares: its columns and cells by kind,
// the totals row, percentages, time stamps and the two names of the heading.

#include "data/documents/report_doc.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace velora {

namespace db {
class Connection;
}

namespace report_frame {

// A document that describes the state on the business date, whatever range
// was chosen: the range "today", the window (date, date), as of that date.
ReportDoc asOfDoc(const QString& slug, const QString& title, ReportDetail detail,
                  const QString& businessDate);
// The page orientation of a kind: the invoice log, the voucher log and sales
// are portrait, stock movement landscape, every other kind landscape exactly
// at full detail.
bool landscapeFor(const QString& slug, ReportDetail detail);

// The four column kinds.
ReportColumn textColumn(const QString& title, int width);
ReportColumn ltrColumn(const QString& title, int width);
ReportColumn numberColumn(const QString& title, int width);
ReportColumn summedColumn(const QString& title, int width);

// The four cell kinds: text as given, a number grouped "#,##0" and carried
// as its amount, a percentage (a dash when none), "—".
ReportCell textCell(const QString& text);
ReportCell numberCell(std::int64_t value);
ReportCell percentCell(const std::optional<double>& percent);
ReportCell dashCell();

// A summary figure of a number (its grouped text), or of a text alone.
ReportSummaryFigure numberFigure(const QString& label, std::int64_t value);
ReportSummaryFigure textFigure(const QString& label, const QString& value);

// The totals row of `rows`: none without rows; each summed column the sum
// of its cells' amounts, "الإجمالي" under the label column (the first column,
// or, when that one is a number, the first plain text column), "" elsewhere.
std::optional<QList<ReportCell>> totalsFor(const QList<QList<ReportCell>>& rows,
                                           const QList<ReportColumn>& columns);

// An instant as its local date and HH:MM ("2026-03-10 09:05"), or "—".
QString stampOrDash(const std::optional<QDateTime>& instant);

// The name of the pharmacy ("" without a row or a name) and of a warehouse
// ("" when unknown).
QString pharmacyName(db::Connection& c);
QString warehouseName(db::Connection& c, const QString& warehouseId);

}  // namespace report_frame
}  // namespace velora
