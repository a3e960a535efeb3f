/*
 * Runs the sales analytics as watched queries: SQL does the grouping and netting, a small function
 * maps each row to a value, and the database layer delivers the collected result. Sales are netted
 * by counting a sale as positive and a sale return as negative, over posted invoices only. Window
 * bounds are compared as text, so they must be written in the same form as the stored columns.
 * Busy hours differ from the rest: two kinds of rows arrive in one result and are sorted apart
 * before the final value is built.
 */
#include "data/reports/reports_repository.h"

#include "core/database/row.h"
#include "core/utils/instant_text.h"

#include <QTimeZone>

#include <variant>

namespace velora {

namespace {

// Invoice totals and line quantities are summed in separate steps because joining them first would
// repeat a total for every line: an invoice of 10,000 with three lines would count as 30,000.
// Returns lower revenue, cost and units but not the invoice count, so a day with only returns
// shows zero invoices and negative revenue. The left join keeps a day whose invoices have no
// lines, with 0 units.
constexpr const char* kDailySalesSql =
    "WITH docs AS (SELECT business_date,"
    "  SUM(CASE WHEN doc_type = 'sale' THEN total_iqd ELSE -total_iqd END) AS revenue,"
    "  SUM(CASE WHEN doc_type = 'sale' THEN cogs_iqd ELSE -cogs_iqd END) AS cost,"
    "  SUM(CASE WHEN doc_type = 'sale' THEN 1 ELSE 0 END) AS invoices"
    "  FROM invoices WHERE status = 'posted' AND doc_type IN ('sale', 'sale_return')"
    "  AND business_date >= ?1 GROUP BY business_date),"
    " pieces AS (SELECT i.business_date,"
    "  SUM(CASE WHEN i.doc_type = 'sale' THEN it.qty_base_units ELSE -it.qty_base_units END)"
    "    AS units"
    "  FROM invoice_items it JOIN invoices i ON i.id = it.invoice_id"
    "  WHERE i.status = 'posted' AND i.doc_type IN ('sale', 'sale_return')"
    "  AND i.business_date >= ?1 GROUP BY i.business_date) "
    "SELECT d.business_date, d.revenue, d.cost, d.invoices, COALESCE(p.units, 0) AS units "
    "FROM docs d LEFT JOIN pieces p ON p.business_date = d.business_date "
    "ORDER BY d.business_date";

// The customer's current name wins over the one stored on the invoice, which serves when no
// customer row matches. The id breaks ties between equal times, so the order is stable.
constexpr const char* kRecentInvoicesSql =
    "SELECT i.id, i.doc_no, i.total_iqd, i.occurred_at,"
    " COALESCE(c.name, i.customer_name_snapshot) AS party_name "
    "FROM invoices i LEFT JOIN customers c ON c.id = i.customer_id "
    "WHERE i.status = 'posted' AND i.doc_type = 'sale' "
    "ORDER BY i.occurred_at DESC, i.id DESC LIMIT ?";

constexpr std::int64_t kRecentInvoiceLimit = 6;
// 56 days are 4,838,400 seconds, exactly eight weeks, so the span holds each weekday equally
// often.
constexpr std::int64_t kBusyWindowSeconds = 56LL * 24 * 3600;

// Reads NULL as 0, which also covers columns a row kind leaves empty.
std::int64_t reportsInt(const db::Row& row, const char* name) {
    return row.get<std::optional<std::int64_t>>(name).value_or(0);
}

// The stored form "2026-03-10T06:00:00.000Z" read directly (busy hours read
// thousands of instants on every change); anything else through the general
// reader.
std::optional<QDateTime> reportsInstant(const QString& t) {
    // The size test must come first, since the indexed reads after it rely on 24 characters being
    // there.
    if (t.size() == 24 && t[4] == u'-' && t[7] == u'-' && t[10] == u'T' && t[13] == u':' &&
        t[16] == u':' && t[19] == u'.' && t[23] == u'Z') {
        bool digits = true;
        auto number = [&t, &digits](int from, int length) {
            int value = 0;
            for (int i = from; i < from + length; ++i) {
                const char16_t c = t[i].unicode();
                // A bad character only clears the flag and the loop goes on; the resulting number
                // is meaningless, but it is not used unless the flag is still set.
                if (c < u'0' || c > u'9')
                    digits = false;
                value = value * 10 + (c - u'0');
            }
            return value;
        };
        const QDate date(number(0, 4), number(5, 2), number(8, 2));
        const QTime time(number(11, 2), number(14, 2), number(17, 2), number(20, 3));
        // The flag is final only after all seven fields have been read, so it is tested here. A
        // well-shaped but impossible date such as 2026-02-30 fails the validity test and goes to
        // the general reader.
        if (digits && date.isValid() && time.isValid())
            return QDateTime(date, time, QTimeZone::utc());
    }
    return parseInstant(t);
}

DailySales dailySalesOf(const db::Row& row) {
    return DailySales{row.get<std::optional<QString>>("business_date").value_or(QString()),
                      reportsInt(row, "revenue"), reportsInt(row, "cost"),
                      reportsInt(row, "invoices"), reportsInt(row, "units")};
}

// A name that is empty or only spaces gives way to the Arabic name. Missing pack sizes count as 1
// before the pack is built, while missing amounts and stock count as 0.
ProductProfit productProfitOf(const db::Row& row) {
    ProductProfit p;
    const QString name = row.get<std::optional<QString>>("name").value_or(QString());
    p.name = !name.trimmed().isEmpty()
                 ? name
                 : row.get<std::optional<QString>>("name_ar").value_or(QString());
    p.dosageForm = dosage_form::fromWire(row.get<std::optional<QString>>("dosage_form"));
    p.pack = PackConfig::splitOrNull(
        p.dosageForm, row.get<std::optional<std::int64_t>>("units_per_pack").value_or(1),
        row.get<std::optional<std::int64_t>>("units_per_strip").value_or(1));
    p.units = reportsInt(row, "units");
    p.revenue = reportsInt(row, "revenue");
    p.cost = reportsInt(row, "cost");
    p.qtyOnHand = reportsInt(row, "qty_on_hand");
    return p;
}

RecentInvoice recentInvoiceOf(const db::Row& row) {
    const auto at =
        reportsInstant(row.get<std::optional<QString>>("occurred_at").value_or(QString()));
    // An invoice whose time cannot be read stays in the list, dated at the Unix epoch, instead of
    // being dropped.
    return RecentInvoice{
        row.get<QString>("id"), row.get<std::optional<QString>>("doc_no").value_or(QString()),
        reportsInt(row, "total_iqd"),
        (at ? *at : QDateTime::fromMSecsSinceEpoch(0, QTimeZone::utc())).toLocalTime(),
        row.get<std::optional<QString>>("party_name")};
}

// One row of the busy-hours union: a sale, a shift, or a row to skip.
using BusyRow = std::variant<std::monostate, BusySale, BusyShift>;

// Without a readable start a row cannot be placed in time, so it is marked to be skipped. The
// column k decides how the others are read: n holds the sale's total, while b and p hold the
// shift's closing time and opener. A shift still open has NULL in b and therefore no end.
BusyRow busyRowOf(const db::Row& row) {
    const auto a = reportsInstant(row.get<std::optional<QString>>("a").value_or(QString()));
    if (!a)
        return std::monostate{};
    if (row.get<QString>("k") == QLatin1String("s"))
        return BusySale{*a, reportsInt(row, "n")};
    const auto b = row.get<std::optional<QString>>("b");
    return BusyShift{*a, b ? reportsInstant(*b) : std::nullopt,
                     row.get<std::optional<QString>>("p").value_or(QString())};
}

}  // namespace

// Both halves must give the same columns in the same order. UNION ALL is needed because plain
// UNION would merge two sales with equal time and total into one. Sales are bounded by business
// date (?1) but shifts by closing instant (?2), so a shift opened before the window and closed
// inside it still counts, as does one not yet closed.
const char* const ReportsRepository::kBusyHoursSql =
    "SELECT 's' AS k, occurred_at AS a, NULL AS b, total_iqd AS n, NULL AS p FROM invoices"
    " WHERE status = 'posted' AND doc_type = 'sale' AND business_date >= ?1 "
    "UNION ALL "
    "SELECT 'h' AS k, opened_at AS a, closed_at AS b, NULL AS n, opened_by AS p FROM shifts"
    " WHERE closed_at IS NULL OR closed_at >= ?2";

// Sold: the window's lines net of returns per product. Stock: per batch of the
// warehouse its latest snapshot plus the movements from that snapshot on (all
// its movements without one), summed per product over batches not in
// quarantine.
const char* const ReportsRepository::kProductProfitsSql =
    "WITH sold AS (SELECT it.product_id,"
    "  SUM(CASE WHEN i.doc_type = 'sale' THEN it.qty_base_units ELSE -it.qty_base_units END)"
    "    AS units,"
    "  SUM(CASE WHEN i.doc_type = 'sale' THEN it.line_total_iqd ELSE -it.line_total_iqd END)"
    "    AS revenue,"
    "  SUM(CASE WHEN i.doc_type = 'sale' THEN it.unit_cost_iqd * it.qty_base_units"
    "    ELSE -(it.unit_cost_iqd * it.qty_base_units) END) AS cost"
    "  FROM invoice_items it JOIN invoices i ON i.id = it.invoice_id"
    "  WHERE i.status = 'posted' AND i.doc_type IN ('sale', 'sale_return')"
    "  AND i.business_date >= ?1 GROUP BY it.product_id),"
    " snap AS MATERIALIZED (SELECT batch_id, qty, as_of FROM (SELECT batch_id,"
    "  qty_base_units AS qty, as_of,"
    "  ROW_NUMBER() OVER (PARTITION BY batch_id ORDER BY as_of DESC, id DESC) AS rn"
    "  FROM stock_snapshots WHERE warehouse_id = ?2) WHERE rn = 1),"
    " delta AS MATERIALIZED (SELECT m.batch_id, SUM(m.qty_delta) AS qty"
    "  FROM stock_movements m LEFT JOIN snap ON snap.batch_id = m.batch_id"
    "  WHERE m.warehouse_id = ?2 AND (snap.as_of IS NULL OR m.occurred_at >= snap.as_of)"
    "  GROUP BY m.batch_id),"
    " stock AS (SELECT b.product_id,"
    "  SUM(COALESCE(snap.qty, 0) + COALESCE(delta.qty, 0)) AS qty"
    "  FROM batches b LEFT JOIN snap ON snap.batch_id = b.id"
    "  LEFT JOIN delta ON delta.batch_id = b.id"
    "  WHERE b.is_quarantined = 0 AND b.product_id IN (SELECT product_id FROM sold)"
    "  GROUP BY b.product_id) "
    "SELECT p.id, p.name, p.name_ar, p.dosage_form, p.units_per_pack, p.units_per_strip,"
    " sold.units, sold.revenue, sold.cost, COALESCE(stock.qty, 0) AS qty_on_hand "
    "FROM sold JOIN products p ON p.id = sold.product_id"
    " LEFT JOIN stock ON stock.product_id = p.id "
    "ORDER BY sold.revenue DESC";

// The local date is taken, not the UTC one: at UTC+3, 2026-03-09T22:30Z gives 2026-03-10. Zero
// padding makes text order equal date order, which the SQL comparisons depend on.
QString ReportsRepository::windowStart(const QDateTime& instant) {
    const QDate d = instant.toLocalTime().date();
    return QStringLiteral("%1-%2-%3")
        .arg(d.year(), 4, 10, QLatin1Char('0'))
        .arg(d.month(), 2, 10, QLatin1Char('0'))
        .arg(d.day(), 2, 10, QLatin1Char('0'));
}

std::shared_ptr<db::WatchedQuery<std::vector<DailySales>>> ReportsRepository::watchDailySales(
    const QDateTime& since) const {
    return m_database->watchAll<DailySales>(kDailySalesSql, {windowStart(since)}, &dailySalesOf);
}

std::shared_ptr<db::WatchedQuery<BusyHours>> ReportsRepository::watchBusyHours(
    const QDateTime& now) const {
    // One start serves both bounds, as a local date for the sales and as a full instant text for
    // the shifts.
    const QDateTime start = now.addSecs(-kBusyWindowSeconds);
    // The last function receives all rows of a result at once. It holds its own copy of the
    // instant, so every later rebuild uses the same end of the window, however long the query is
    // watched.
    return m_database->watchAll<BusyRow>(
        kBusyHoursSql, {windowStart(start), canonicalInstantText(start)}, &busyRowOf,
        [now](std::vector<BusyRow> rows) {
            QList<BusySale> sales;
            QList<BusyShift> shifts;
            for (BusyRow& row : rows) {
                // Skipped rows match neither branch and drop out here.
                if (auto* sale = std::get_if<BusySale>(&row))
                    sales.append(std::move(*sale));
                else if (auto* shift = std::get_if<BusyShift>(&row))
                    shifts.append(std::move(*shift));
            }
            return BusyHours::build(now, sales, shifts);
        });
}

std::shared_ptr<db::WatchedQuery<std::vector<ProductProfit>>>
ReportsRepository::watchProductProfits(const QDateTime& since, const QString& warehouseId) const {
    // The warehouse limits only the stock on hand; the sold quantities, revenue and cost cover the
    // invoices of every warehouse. A product without a line in the window does not appear, even if
    // it is in stock.
    return m_database->watchAll<ProductProfit>(kProductProfitsSql,
                                               {windowStart(since), warehouseId}, &productProfitOf);
}

std::shared_ptr<db::WatchedQuery<std::vector<RecentInvoice>>>
ReportsRepository::watchRecentInvoices() const {
    return m_database->watchAll<RecentInvoice>(kRecentInvoicesSql, {kRecentInvoiceLimit},
                                               &recentInvoiceOf);
}

}  // namespace velora
