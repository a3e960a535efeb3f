// The profit and best-seller documents of ReportExportRepository: both read
// the products sold in the window, net of customer returns, and differ in
// order, columns and figures.

#include "core/database/connection.h"
#include "core/database/row.h"
#include "data/reports/report_export_repository.h"
#include "data/reports/report_frame_p.h"
#include "domain/catalogue/dosage_form.h"
#include "domain/common/round_div.h"
#include "domain/reports/report_math.h"

#include <string>

namespace velora {

namespace {

// Per product with a line on a posted sale or customer return of the window
// (?1, ?2): pieces, line totals and recorded cost, returns subtracted. The
// inner join drops the lines of a product that is gone.
#define PROFIT_SOLD_SQL                                                                       \
    "WITH sold AS (SELECT it.product_id,"                                                     \
    "  SUM(CASE WHEN i.doc_type = 'sale' THEN it.qty_base_units ELSE -it.qty_base_units END)" \
    "    AS units,"                                                                           \
    "  SUM(CASE WHEN i.doc_type = 'sale' THEN it.line_total_iqd ELSE -it.line_total_iqd END)" \
    "    AS revenue,"                                                                         \
    "  SUM(CASE WHEN i.doc_type = 'sale' THEN it.unit_cost_iqd * it.qty_base_units"           \
    "    ELSE -(it.unit_cost_iqd * it.qty_base_units) END) AS cost"                           \
    "  FROM invoice_items it JOIN invoices i ON i.id = it.invoice_id"                         \
    "  WHERE i.status = 'posted' AND i.doc_type IN ('sale', 'sale_return')"                   \
    "  AND i.business_date BETWEEN ?1 AND ?2 GROUP BY it.product_id) "                        \
    "SELECT p.name, p.name_ar, p.dosage_form, MAX(p.units_per_strip, 1) AS per_strip,"        \
    " sold.units, sold.revenue, sold.cost "                                                   \
    "FROM sold JOIN products p ON p.id = sold.product_id "

// One product of the aggregate with what both documents derive from it.
struct ProfitSoldRow {
    // The product's main name, or its Arabic name when the main one is null or empty.
    QString name;
    QString form;  // the built-in label
    // Pieces in a strip. The query raises it to at least 1, so a product sold by the piece counts
    // each piece as a strip.
    std::int64_t perStrip = 1;
    // Net pieces, not strips; negative when the window holds more returned than sold.
    std::int64_t units = 0;
    std::int64_t revenue = 0;
    std::int64_t cost = 0;

    // For display and for the strip totals. Prices per strip go through perUnit instead, which
    // works on the exact pieces.
    std::int64_t strips() const { return reports::stripsTruncated(units, perStrip); }
    std::int64_t profit() const { return revenue - cost; }
    // Has no value when marginOf gives none; callers pass that on to the cell rather than treating
    // it as a margin of zero.
    std::optional<double> margin() const { return reports::marginOf(profit(), revenue); }
    // A strip's (a piece's, without strips) price, cost or profit from the
    // exact pieces; 0 when the net is 0 pieces.
    std::int64_t perUnit(std::int64_t amount) const {
        // Multiplying before dividing keeps a part strip in the price: with 10 pieces a strip, 25
        // pieces and a revenue of 5000, the result is 10 * 5000 / 25 = 2000. Dividing by two whole
        // strips would give 2500.
        return units == 0 ? 0 : roundDiv(perStrip * amount, units);
    }
};

// Reads a row by column name, so both documents can share it whatever ordering their SQL ends
// with. Nulls become neutral values here, which lets the arithmetic above work on plain integers.
ProfitSoldRow profitSoldRowOf(const db::Row& row) {
    ProfitSoldRow r;
    const QString name = row.get<std::optional<QString>>("name").value_or(QString());
    r.name =
        !name.isEmpty() ? name : row.get<std::optional<QString>>("name_ar").value_or(QString());
    r.form =
        dosage_form::label(dosage_form::fromWire(row.get<std::optional<QString>>("dosage_form")));
    // SQLite's two-argument MAX gives null when either argument is null, so a product without a
    // strip size arrives here as null and counts as 1.
    r.perStrip = row.get<std::optional<std::int64_t>>("per_strip").value_or(1);
    // A SUM over nothing but nulls is null as well; it counts as 0.
    r.units = row.get<std::optional<std::int64_t>>("units").value_or(0);
    r.revenue = row.get<std::optional<std::int64_t>>("revenue").value_or(0);
    r.cost = row.get<std::optional<std::int64_t>>("cost").value_or(0);
    return r;
}

// Margins below this are low; 18.0 itself is not.
constexpr double kProfitLowMargin = 18.0;

// The ordering expressions of best sellers, one per metric (a fixed list).
const char* profitMetricOrder(BestsellerMetric metric) {
    // An ordering expression cannot be bound as a parameter, so it is joined to the SQL as text
    // and has to stay a literal. The units expression multiplies by 1.0 to divide as a real
    // number: at 10 a strip, 25 pieces rank as 2.5, above 24 pieces at 2.4. Integer division would
    // make them equal.
    switch (metric) {
        case BestsellerMetric::units:
            return "sold.units * 1.0 / MAX(p.units_per_strip, 1)";
        case BestsellerMetric::revenue:
            return "sold.revenue";
        case BestsellerMetric::profit:
            break;
    }
    return "sold.revenue - sold.cost";
}

// The figure a product's share is computed from. Its cases have to match those of
// profitMetricOrder, or the shares would not follow the ranking.
std::int64_t profitMetricValue(const ProfitSoldRow& row, BestsellerMetric metric) {
    switch (metric) {
        case BestsellerMetric::units:
            return row.strips();
        case BestsellerMetric::revenue:
            return row.revenue;
        case BestsellerMetric::profit:
            break;
    }
    return row.profit();
}

}  // namespace

// The macro's text ends in a space, so the ordering can follow it directly. The window's first and
// last dates are bound as ?1 and ?2.
const char* const ReportExportRepository::kProfitsSql =
    PROFIT_SOLD_SQL "ORDER BY sold.revenue DESC";

// One pass over the products fills the rows and adds up the figures at the same time, since no
// cell depends on a total.
QCoro::Task<ReportDoc> ReportExportRepository::profits(QString businessDate, ReportDetail detail,
                                                       ReportRange range) const {
    using namespace report_frame;
    ReportDoc doc = rangedDoc(QStringLiteral("profits"), QStringLiteral("الأرباح"), range, detail,
                              businessDate);
    // The document is captured by copy, because the read can run after this function has returned.
    // The lambda is mutable so that it can fill that copy.
    return stamped(m_clock, m_database->read([doc](db::Connection& c) mutable {
        // Each column added under this flag has a cell added under the same flag in the row code
        // below; the two orders have to stay equal.
        const bool full = doc.detail == ReportDetail::full;
        doc.pharmacyName = pharmacyName(c);
        doc.columns = {textColumn(QStringLiteral("المادة"), 8)};
        if (full)
            doc.columns.append(textColumn(QStringLiteral("الشكل"), 3));
        doc.columns.append(summedColumn(QStringLiteral("المُباع"), 3));
        if (full) {
            doc.columns.append(numberColumn(QStringLiteral("سعر الوحدة"), 4));
            doc.columns.append(numberColumn(QStringLiteral("كلفة الوحدة"), 4));
            doc.columns.append(numberColumn(QStringLiteral("ربح الوحدة"), 4));
        }
        doc.columns.append(summedColumn(QStringLiteral("الإيراد"), 4));
        doc.columns.append(summedColumn(QStringLiteral("الكلفة"), 4));
        doc.columns.append(summedColumn(QStringLiteral("الربح"), 4));
        // Stays the last column, because the totals row has its last cell replaced by the overall
        // margin.
        doc.columns.append(numberColumn(QStringLiteral("الهامش"), 3));

        // Summed from the exact amounts of the rows, so the overall margin weighs each product by
        // its revenue.
        std::int64_t revenue = 0;
        std::int64_t cost = 0;
        std::int64_t lowMargins = 0;
        c.queryAll(kProfitsSql, {doc.window.from, doc.window.to}, [&](const db::Row& row) {
            const ProfitSoldRow r = profitSoldRowOf(row);
            revenue += r.revenue;
            cost += r.cost;
            const auto margin = r.margin();
            // A product without a margin is not counted as low. With a revenue of 1000 and a cost
            // of 820 the margin is 180 of 1000, exactly 18 percent, and is not counted either.
            if (margin && *margin < kProfitLowMargin)
                ++lowMargins;
            QList<ReportCell> cells{textCell(r.name)};
            if (full)
                cells.append(textCell(r.form));
            cells.append(numberCell(r.strips()));
            if (full) {
                // Revenue, cost and profit are each rounded on their own, so the three unit
                // figures can be off by one against each other.
                cells.append(numberCell(r.perUnit(r.revenue)));
                cells.append(numberCell(r.perUnit(r.cost)));
                cells.append(numberCell(r.perUnit(r.profit())));
            }
            cells.append(numberCell(r.revenue));
            cells.append(numberCell(r.cost));
            cells.append(numberCell(r.profit()));
            cells.append(percentCell(margin));
            doc.rows.append(std::move(cells));
            // The row is already in doc.rows; queryAll needs a value from its mapper, and the list
            // it collects is ignored.
            return 0;
        });
        // Taken from the sums: revenues of 100 and 900 with profits of 50 and 90 give 140 of 1000,
        // or 14 percent, not the 30 percent that is the mean of 50 and 10.
        const auto overall = reports::marginOf(revenue - cost, revenue);
        doc.totals = totalsFor(doc.rows, doc.columns);
        // Under "الهامش" the overall margin, not a sum of margins.
        if (doc.totals && !doc.totals->isEmpty())
            doc.totals->last() = percentCell(overall);
        doc.summary = {numberFigure(QStringLiteral("الربح المتحقق"), revenue - cost),
                       textFigure(QStringLiteral("متوسط الهامش"), reports::marginLabel(overall)),
                       numberFigure(QStringLiteral("إيراد المواد المبيعة"), revenue),
                       numberFigure(QStringLiteral("مواد بهامش منخفض"), lowMargins)};
        return doc;
    }));
}

// Needs two passes over the products: a share can be worked out only when the total of the chosen
// metric is known, so the rows are held in memory between them.
QCoro::Task<ReportDoc> ReportExportRepository::bestsellers(QString businessDate,
                                                           ReportDetail detail,
                                                           BestsellerMetric metric,
                                                           ReportRange range) const {
    using namespace report_frame;
    ReportDoc doc = rangedDoc(QStringLiteral("bestsellers"), QStringLiteral("الأكثر مبيعاً"), range,
                              detail, businessDate);
    doc.note = QStringLiteral("الترتيب حسب: ") + bestsellerMetricLabel(metric);
    return stamped(m_clock, m_database->read([doc, metric](db::Connection& c) mutable {
        const bool full = doc.detail == ReportDetail::full;
        doc.pharmacyName = pharmacyName(c);
        // Built for each call, since the ordering depends on the metric. The name settles ties,
        // which keeps the ranks of equal products stable.
        const std::string sql =
            std::string(PROFIT_SOLD_SQL "ORDER BY ") + profitMetricOrder(metric) + " DESC, p.name";
        const auto sold = c.queryAll(sql, {doc.window.from, doc.window.to}, &profitSoldRowOf);

        // First pass: the totals the shares are taken of.
        std::int64_t metricTotal = 0;
        // Strips are added product by product, because pieces of products with different strip
        // sizes cannot be pooled and divided once.
        std::int64_t strips = 0;
        std::int64_t revenue = 0;
        std::int64_t cost = 0;
        std::int64_t topTenRevenue = 0;
        for (std::size_t i = 0; i < sold.size(); ++i) {
            const ProfitSoldRow& r = sold[i];
            metricTotal += profitMetricValue(r, metric);
            strips += r.strips();
            revenue += r.revenue;
            cost += r.cost;
            // The first ten rows are the top ten of the chosen metric, but what is added is their
            // revenue. Ranked by profit, the summary therefore tells how much of the revenue the
            // ten most profitable products bring in.
            if (i < 10)
                topTenRevenue += r.revenue;
        }

        // Rank, share and margin are plain number columns, as adding them up would mean nothing;
        // strips and amounts are summed.
        doc.columns = {numberColumn(QStringLiteral("الترتيب"), 2),
                       textColumn(QStringLiteral("المادة"), 8)};
        if (full)
            doc.columns.append(textColumn(QStringLiteral("الشكل"), 3));
        doc.columns.append(summedColumn(QStringLiteral("الوحدات"), 3));
        doc.columns.append(summedColumn(QStringLiteral("الإيراد"), 4));
        if (full)
            doc.columns.append(summedColumn(QStringLiteral("الكلفة"), 4));
        doc.columns.append(summedColumn(QStringLiteral("الربح"), 4));
        doc.columns.append(numberColumn(QStringLiteral("الحصة"), 3));
        if (full)
            doc.columns.append(numberColumn(QStringLiteral("الهامش"), 3));

        for (std::size_t i = 0; i < sold.size(); ++i) {
            const ProfitSoldRow& r = sold[i];
            // The rank is the position in the ordered result, starting at 1, so products with
            // equal figures still get different ranks.
            QList<ReportCell> cells{numberCell(static_cast<std::int64_t>(i) + 1), textCell(r.name)};
            if (full)
                cells.append(textCell(r.form));
            cells.append(numberCell(r.strips()));
            cells.append(numberCell(r.revenue));
            if (full)
                cells.append(numberCell(r.cost));
            cells.append(numberCell(r.profit()));
            // marginOf serves here as a plain part of a whole: a product with 300 of a metric
            // total of 1200 has a share of 25 percent. A product whose returns exceed its sales
            // has a negative part and lowers the total.
            cells.append(percentCell(reports::marginOf(profitMetricValue(r, metric), metricTotal)));
            if (full)
                cells.append(percentCell(r.margin()));
            doc.rows.append(std::move(cells));
        }
        // Reads the finished rows together with the columns, so both have to be complete by now.
        doc.totals = totalsFor(doc.rows, doc.columns);
        doc.summary = {numberFigure(QStringLiteral("وحدات مبيعة"), strips),
                       numberFigure(QStringLiteral("إجمالي الإيراد"), revenue),
                       numberFigure(QStringLiteral("صافي الربح"), revenue - cost),
                       textFigure(QStringLiteral("حصة أعلى ١٠ مواد"),
                                  reports::marginLabel(reports::marginOf(topTenRevenue, revenue)))};
        return doc;
    }));
}

}  // namespace velora

#undef PROFIT_SOLD_SQL
