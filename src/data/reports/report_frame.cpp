/*
 * Builds the common parts of a report document, with no state between calls. A caller starts from
 * a document frame, describes its columns, fills rows with cells, and then hands both to the
 * totals builder, which reads the flags set by the column makers and the amounts set by the cell
 * makers. Display text and the raw value therefore travel together in a cell, and sums never parse
 * formatted text. The two name lookups are the only code here that touches the database.
 */
#include "data/reports/report_frame_p.h"

#include "core/database/connection.h"
#include "domain/common/iqd.h"
#include "domain/reports/report_math.h"

namespace velora::report_frame {

ReportDoc asOfDoc(const QString& slug, const QString& title, ReportDetail detail,
                  const QString& businessDate) {
    ReportDoc doc;
    doc.title = title;
    doc.slug = slug;
    doc.range = ReportRange::today;
    doc.detail = detail;
    doc.window = {businessDate, businessDate};
    doc.asOf = true;
    doc.landscape = landscapeFor(slug, detail);
    return doc;
}

// Kinds are told apart by their exact slug, so a new or misspelt slug falls through to the last
// rule and turns landscape at full detail.
bool landscapeFor(const QString& slug, ReportDetail detail) {
    if (slug == QLatin1String("invoices") || slug == QLatin1String("vouchers") ||
        slug == QLatin1String("sales"))
        return false;
    if (slug == QLatin1String("stock-movement"))
        return true;
    return detail == ReportDetail::full;
}

// The three flags are positional: numeric, left-to-right, summed. A swapped pair still compiles
// but changes which columns the totals row adds up.
ReportColumn textColumn(const QString& title, int width) {
    return ReportColumn{title, width, false, false, false};
}
ReportColumn ltrColumn(const QString& title, int width) {
    return ReportColumn{title, width, false, true, false};
}
ReportColumn numberColumn(const QString& title, int width) {
    return ReportColumn{title, width, true, false, false};
}
ReportColumn summedColumn(const QString& title, int width) {
    return ReportColumn{title, width, true, false, true};
}

ReportCell textCell(const QString& text) {
    return ReportCell{text, std::nullopt, std::nullopt};
}
ReportCell numberCell(std::int64_t value) {
    return ReportCell{Iqd::grouped(value), value, std::nullopt};
}
ReportCell percentCell(const std::optional<double>& percent) {
    if (!percent)
        return dashCell();
    return ReportCell{reports::marginLabel(percent), std::nullopt, percent};
}
ReportCell dashCell() {
    return textCell(QStringLiteral("—"));
}

ReportSummaryFigure numberFigure(const QString& label, std::int64_t value) {
    return ReportSummaryFigure{value, label, Iqd::grouped(value)};
}
ReportSummaryFigure textFigure(const QString& label, const QString& value) {
    return ReportSummaryFigure{std::nullopt, label, value};
}

// With a numeric first column, a numeric second and a plain text third, the label goes under the
// third. If no plain text column exists the index stays 0, and a summed first column then shows
// its sum, with no label at all.
std::optional<QList<ReportCell>> totalsFor(const QList<QList<ReportCell>>& rows,
                                           const QList<ReportColumn>& columns) {
    if (rows.isEmpty())
        return std::nullopt;
    qsizetype labelColumn = 0;
    if (!columns.isEmpty() && (columns[0].numeric || columns[0].summed)) {
        for (qsizetype i = 0; i < columns.size(); ++i) {
            const ReportColumn& c = columns[i];
            if (!c.numeric && !c.summed && !c.ltr) {
                labelColumn = i;
                break;
            }
        }
    }
    QList<ReportCell> totals;
    totals.reserve(columns.size());
    for (qsizetype i = 0; i < columns.size(); ++i) {
        if (columns[i].summed) {
            std::int64_t sum = 0;
            for (const QList<ReportCell>& row : rows) {
                // Short rows and cells without an amount, such as a dash or a percentage, add
                // nothing; amounts 1,500, dash and 500 give 2,000.
                if (i < row.size() && row[i].amount)
                    sum += *row[i].amount;
            }
            totals.append(numberCell(sum));
        } else if (i == labelColumn) {
            totals.append(textCell(QStringLiteral("الإجمالي")));
        } else {
            totals.append(textCell(QString()));
        }
    }
    return totals;
}

QString stampOrDash(const std::optional<QDateTime>& instant) {
    // An invalid instant is treated like an absent one, so no malformed date is printed.
    if (!instant || !instant->isValid())
        return QStringLiteral("—");
    const QDateTime local = instant->toLocalTime();
    const QDate d = local.date();
    const QTime t = local.time();
    return QStringLiteral("%1-%2-%3 %4:%5")
        .arg(d.year(), 4, 10, QLatin1Char('0'))
        .arg(d.month(), 2, 10, QLatin1Char('0'))
        .arg(d.day(), 2, 10, QLatin1Char('0'))
        .arg(t.hour(), 2, 10, QLatin1Char('0'))
        .arg(t.minute(), 2, 10, QLatin1Char('0'));
}

QString pharmacyName(db::Connection& c) {
    return c.queryOne<QString>("SELECT name FROM pharmacies LIMIT 1").value_or(QString());
}

QString warehouseName(db::Connection& c, const QString& warehouseId) {
    return c.queryOne<QString>("SELECT name FROM warehouses WHERE id = ?", {warehouseId})
        .value_or(QString());
}

}  // namespace velora::report_frame
