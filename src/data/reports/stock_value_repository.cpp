/*
 * Reads the valued stock of one warehouse, six months of stock flow over all warehouses, the
 * number of active products and the latest posted count. Positions come either live or as a single
 * read, and both ways run the same statement and turn its rows into values with the same reader,
 * so they cannot drift apart. The positions and the flow fix their day when they are asked for: a
 * live query that runs again later keeps its first window and day counts. The warning horizon is
 * read apart from the rows and joined to them afterwards.
 */
#include "data/reports/stock_value_repository.h"

#include "core/database/connection.h"
#include "core/database/row.h"
#include "core/utils/clock.h"
#include "core/utils/instant_text.h"
#include "core/utils/ready_task.h"
#include "data/inventory/stock_on_hand.h"

#include <QHash>

#include <algorithm>

namespace velora {

namespace {

// The padding matters because the statements compare dates as text: "2025-09-30" sorts before
// "2025-10-01" only with every part at full width.
QString stockValueDay(const QDate& d) {
    return QStringLiteral("%1-%2-%3")
        .arg(d.year(), 4, 10, QLatin1Char('0'))
        .arg(d.month(), 2, 10, QLatin1Char('0'))
        .arg(d.day(), 2, 10, QLatin1Char('0'));
}

// Must give the same text as substr(business_date, 1, 7) in the flow statement, since readFlow
// looks months up by it.
QString stockValueMonthKey(const QDate& d) {
    return QStringLiteral("%1-%2")
        .arg(d.year(), 4, 10, QLatin1Char('0'))
        .arg(d.month(), 2, 10, QLatin1Char('0'));
}

}  // namespace

// Stock per batch first (the newest snapshot in the warehouse plus the
// movements since, or all its movements there without one), because cost,
// price, expiry and receipt are facts of the batch: a batch at 0 or below
// drops out whole and never offsets another. A strip's price over pieces is
// truncated per batch. The last sale and the pieces sold in the window come
// from one grouped pass over the sales lines of every warehouse; the supplier
// from the latest posted purchase (by time, then id), in any warehouse.
const char* const StockValueRepository::kPositionsSql =
    "WITH " VELORA_WAREHOUSE_ON_HAND_CTE
    ", held AS (SELECT b.product_id, b.expiry_date, b.received_at,"
    "  COALESCE(b.unit_cost_iqd, 0) AS unit_cost,"
    "  COALESCE(b.unit_price_iqd, p.default_price_iqd) AS unit_price,"
    "  MAX(COALESCE(p.units_per_strip, 1), 1) AS per_strip, o.qty"
    "  FROM on_hand o JOIN batches b ON b.id = o.batch_id JOIN products p ON p.id = b.product_id"
    "  WHERE o.is_quarantined = 0 AND p.is_active = 1 AND o.qty > 0),"
    " stock AS (SELECT product_id, SUM(qty) AS qty, SUM(qty * unit_cost) AS at_cost,"
    "  SUM(qty * COALESCE(unit_price, 0) / per_strip) AS at_sale,"
    "  MIN(expiry_date) AS nearest_expiry, MIN(received_at) AS oldest_received"
    "  FROM held GROUP BY product_id),"
    " sold AS (SELECT it.product_id,"
    "  MAX(CASE WHEN i.doc_type = 'sale' THEN i.business_date END) AS last_sale,"
    "  SUM(CASE WHEN i.business_date < ?2 THEN 0"
    "    WHEN i.doc_type = 'sale_return' THEN -it.qty_base_units"
    "    ELSE it.qty_base_units END) AS sold_window"
    "  FROM invoice_items it JOIN invoices i ON i.id = it.invoice_id"
    "  WHERE i.status = 'posted' AND i.doc_type IN ('sale', 'sale_return')"
    "  GROUP BY it.product_id),"
    " last_buy AS (SELECT product_id, supplier_id FROM ("
    "  SELECT it.product_id, i.supplier_id, ROW_NUMBER() OVER ("
    "    PARTITION BY it.product_id ORDER BY i.occurred_at DESC, i.id DESC) AS rn"
    "  FROM invoice_items it JOIN invoices i ON i.id = it.invoice_id"
    "  WHERE i.status = 'posted' AND i.doc_type = 'purchase') WHERE rn = 1) "
    "SELECT p.id, p.name, p.name_ar, p.dosage_form, p.units_per_pack, p.units_per_strip,"
    " stock.qty, stock.at_cost, stock.at_sale, stock.nearest_expiry, stock.oldest_received,"
    " sold.last_sale, COALESCE(sold.sold_window, 0) AS sold_window, su.name AS supplier_name "
    "FROM stock JOIN products p ON p.id = stock.product_id"
    " LEFT JOIN sold ON sold.product_id = p.id"
    " LEFT JOIN last_buy lb ON lb.product_id = p.id"
    " LEFT JOIN suppliers su ON su.id = lb.supplier_id "
    "ORDER BY stock.at_cost DESC, p.id";

// Per calendar month from ?1 on, over the posted documents of every
// warehouse: purchases less supplier returns and sales less customer returns
// at cost, and the sales' revenue; other document types add 0.
const char* const StockValueRepository::kFlowSql =
    "SELECT substr(i.business_date, 1, 7) AS ym,"
    " SUM(CASE i.doc_type WHEN 'purchase' THEN it.unit_cost_iqd * it.qty_base_units"
    "   WHEN 'purchase_return' THEN -(it.unit_cost_iqd * it.qty_base_units) ELSE 0 END)"
    "   AS buy_cost,"
    " SUM(CASE i.doc_type WHEN 'sale' THEN it.unit_cost_iqd * it.qty_base_units"
    "   WHEN 'sale_return' THEN -(it.unit_cost_iqd * it.qty_base_units) ELSE 0 END)"
    "   AS sell_cost,"
    " SUM(CASE i.doc_type WHEN 'sale' THEN it.line_total_iqd"
    "   WHEN 'sale_return' THEN -it.line_total_iqd ELSE 0 END) AS revenue "
    "FROM invoice_items it JOIN invoices i ON i.id = it.invoice_id "
    "WHERE i.status = 'posted' AND i.business_date >= ?1 "
    "GROUP BY ym";

// The latest posted count of a warehouse (?1) with its lines and how many of
// them found what the system held.
const char* const kStockValueLastCountSql =
    "SELECT c.posted_at,"
    " (SELECT COUNT(*) FROM stock_count_lines l WHERE l.count_id = c.id) AS lines,"
    " (SELECT COUNT(*) FROM stock_count_lines l WHERE l.count_id = c.id"
    "   AND l.counted_qty = l.system_qty) AS matched "
    "FROM stock_counts c "
    "WHERE c.status = 'posted' AND c.warehouse_id = ?1 AND c.posted_at IS NOT NULL "
    "ORDER BY c.posted_at DESC LIMIT 1";

// The first day of the month five months back, which makes six months with the current one: 17
// March 2025 gives 1 October 2024. Going to day 1 before stepping back keeps short months from
// shifting the day.
QDate StockValueRepository::flowStart(const QDate& today) {
    return QDate(today.year(), today.month(), 1).addMonths(-5);
}

// The local calendar day and not the UTC one: at 22:30 UTC a terminal three hours ahead is already
// on the next day.
QDate StockValueRepository::today() const {
    return m_clock->now().toLocalTime().date();
}

std::int64_t StockValueRepository::horizon(db::Connection& c) {
    return c.queryOne<std::int64_t>("SELECT expiry_warning_days FROM pharmacies LIMIT 1")
        .value_or(90);
}

// Gives nothing for NULL, blank or unreadable text. Ten characters are tried as a plain date
// first, because a calendar day has no time zone and must not be shifted. Other text is read as an
// instant and moved to local time before its date is taken, so 22:30 UTC on 1 March counts as 2
// March three hours ahead.
std::optional<QDate> StockValueRepository::parse(const std::optional<QString>& text) {
    if (!text)
        return std::nullopt;
    const QString t = text->trimmed();
    if (t.isEmpty())
        return std::nullopt;
    if (t.size() == 10) {
        const QDate day = QDate::fromString(t, Qt::ISODate);
        if (day.isValid())
            return day;
    }
    if (const auto at = parseInstant(t))
        return at->toLocalTime().date();
    return std::nullopt;
}

// Counts forward from the date to today: 1 March seen on 11 March gives 10, the same day 0, and a
// later date a negative number.
std::optional<std::int64_t> StockValueRepository::daysSince(const std::optional<QString>& text,
                                                            const QDate& today) {
    const auto day = parse(text);
    if (!day)
        return std::nullopt;
    return day->daysTo(today);
}

// The mirror of daysSince: positive while the date lies ahead, and negative once it has passed, so
// 1 March seen on 11 March gives -10.
std::optional<std::int64_t> StockValueRepository::daysUntil(const std::optional<QString>& text,
                                                            const QDate& today) {
    const auto day = parse(text);
    if (!day)
        return std::nullopt;
    return today.daysTo(*day);
}

// Turns one row of kPositionsSql into a position, with all day counts taken against the given day.
// It does not set the warning horizon, which is not in the row; positions() adds it itself and
// watchPositions hands over a separate reader for it.
StockPosition StockValueRepository::readPosition(const db::Row& row, const QDate& today) {
    StockPosition p;
    p.productId = row.get<QString>("id");
    const QString name = row.get<std::optional<QString>>("name").value_or(QString()).trimmed();
    // The name was trimmed first, so one made of spaces also falls back to the Arabic name.
    p.name =
        !name.isEmpty() ? name : row.get<std::optional<QString>>("name_ar").value_or(QString());
    p.dosageForm = dosage_form::fromWire(row.get<std::optional<QString>>("dosage_form"));
    p.pack = PackConfig::splitOrNull(
        p.dosageForm, row.get<std::optional<std::int64_t>>("units_per_pack").value_or(1),
        row.get<std::optional<std::int64_t>>("units_per_strip").value_or(1));
    p.qty = row.get<std::optional<std::int64_t>>("qty").value_or(0);
    p.atCost = row.get<std::optional<std::int64_t>>("at_cost").value_or(0);
    // Already summed over batches that were each truncated: 25 pieces at 333 per strip of 10 enter
    // as 832, not 832.5.
    p.atSale = row.get<std::optional<std::int64_t>>("at_sale").value_or(0);
    // Customer returns in the window can exceed its sales, for goods sold earlier: 5 sold and 8
    // returned make -3, which is held at 0 so that no negative sales figure goes on.
    p.soldWindow =
        std::max<std::int64_t>(0, row.get<std::optional<std::int64_t>>("sold_window").value_or(0));
    p.windowDays = kWindowDays;
    p.daysSinceSale = daysSince(row.get<std::optional<QString>>("last_sale"), today);
    p.daysToExpiry = daysUntil(row.get<std::optional<QString>>("nearest_expiry"), today);
    p.daysHeld = daysSince(row.get<std::optional<QString>>("oldest_received"), today);
    p.supplierName = row.get<std::optional<QString>>("supplier_name");
    return p;
}

// Joins two sources: the watched rows, and a function that reads the warning horizon when
// LiveStockPositions calls for it. The row reader captures the day by value, so each new run
// counts days from the same date that set the sales window.
std::shared_ptr<LiveStockPositions> StockValueRepository::watchPositions(
    const QString& warehouseId) const {
    const QDate day = today();
    auto rows = m_database->watchAll<StockPosition>(
        kPositionsSql, {warehouseId, stockValueDay(day.addDays(-kWindowDays))},
        [day](const db::Row& row) { return readPosition(row, day); },
        [](std::vector<StockPosition> list) { return LiveStockPositions::Rows{std::move(list)}; });
    // A weak reference, so that the horizon reader held by the live object does not by itself keep
    // the pool alive.
    std::weak_ptr<db::ConnectionPool> pool = m_database;
    return LiveStockPositions::start(std::move(rows), [pool]() -> QCoro::Task<std::int64_t> {
        auto open = pool.lock();
        if (!open) {
            // When the pool is gone, the caller gets a task that fails with PoolClosedError, so
            // the loss arrives the same way as a failed read.
            return failedTask<std::int64_t>(std::make_exception_ptr(
                db::PoolClosedError(0, QStringLiteral("the connection pool is gone"))));
        }
        return open->read([](db::Connection& c) { return horizon(c); });
    });
}

// The single-read counterpart of watchPositions. The horizon and the rows are read in one callback
// on one connection, and the horizon is written into each position before it joins the list.
QCoro::Task<QList<StockPosition>> StockValueRepository::positions(QString warehouseId) const {
    const QDate day = today();
    const QString windowStart = stockValueDay(day.addDays(-kWindowDays));
    return m_database->read([warehouseId, windowStart, day](db::Connection& c) {
        const std::int64_t days = horizon(c);
        QList<StockPosition> list;
        c.queryAll(kPositionsSql, {warehouseId, windowStart}, [&](const db::Row& row) {
            StockPosition p = readPosition(row, day);
            p.horizonDays = days;
            list.append(std::move(p));
            return 0;
        });
        return list;
    });
}

// The statement returns only months that have posted documents. This fills the gaps with zeros and
// gives exactly six months, oldest first; a row dated after the sixth month is not picked up.
QList<StockFlowMonth> StockValueRepository::readFlow(const std::vector<FlowRow>& rows,
                                                     const QDate& start) {
    // Holds pointers into the caller's vector, which stays unchanged for as long as the map is
    // used.
    QHash<QString, const FlowRow*> byMonth;
    for (const FlowRow& row : rows)
        byMonth.insert(row.ym, &row);
    QList<StockFlowMonth> months;
    for (int i = 0; i < 6; ++i) {
        const QDate month = start.addMonths(i);
        StockFlowMonth m;
        m.month = month.month();
        if (const FlowRow* row = byMonth.value(stockValueMonthKey(month))) {
            // A month with more returned than bought or sold would be negative: purchases of 100
            // against supplier returns of 150 make -50, shown as 0. Each of the three figures is
            // held at 0 by itself.
            m.buy = std::max<std::int64_t>(0, row->buy);
            m.sell = std::max<std::int64_t>(0, row->sell);
            m.revenue = std::max<std::int64_t>(0, row->revenue);
        }
        months.append(m);
    }
    return months;
}

std::shared_ptr<db::WatchedQuery<QList<StockFlowMonth>>> StockValueRepository::watchFlow() const {
    // One start date serves both the query's lower bound and the month keys, so they still agree
    // when the query runs again after the month has turned.
    const QDate start = flowStart(today());
    return m_database->watchAll<FlowRow>(
        kFlowSql, {stockValueDay(start)},
        [](const db::Row& row) {
            return FlowRow{row.get<std::optional<QString>>("ym").value_or(QString()),
                           row.get<std::optional<std::int64_t>>("buy_cost").value_or(0),
                           row.get<std::optional<std::int64_t>>("sell_cost").value_or(0),
                           row.get<std::optional<std::int64_t>>("revenue").value_or(0)};
        },
        [start](std::vector<FlowRow> rows) { return readFlow(rows, start); });
}

std::shared_ptr<db::WatchedQuery<std::int64_t>> StockValueRepository::watchRegisteredProducts()
    const {
    return m_database->watchOne<std::int64_t>(
        "SELECT COUNT(*) AS n FROM products WHERE is_active = 1", {},
        [](const db::Row& row) { return row.get<std::optional<std::int64_t>>("n").value_or(0); },
        [](std::optional<std::int64_t> n) { return n.value_or(0); });
}

// Two cases give no count: the warehouse has no posted count, which leaves the outer optional
// empty, or its posting time cannot be read, which empties the inner one. The last step folds both
// into one empty value. Because the statement returns just the newest count, an unreadable time
// does not fall back to an older count.
std::shared_ptr<db::WatchedQuery<std::optional<LastStockCount>>>
StockValueRepository::watchLastCount(const QString& warehouseId) const {
    // The clock pointer is copied so that the row reader does not hold on to this repository; the
    // clock itself must outlive the query. It is asked for the time on each run, unlike the fixed
    // day of the positions.
    const Clock* clock = m_clock;
    return m_database->watchOne<std::optional<LastStockCount>>(
        kStockValueLastCountSql, {warehouseId},
        [clock](const db::Row& row) -> std::optional<LastStockCount> {
            const auto postedAt =
                parseInstant(row.get<std::optional<QString>>("posted_at").value_or(QString()));
            if (!postedAt)
                return std::nullopt;
            return stock_health::lastCountOf(
                *postedAt, row.get<std::optional<std::int64_t>>("lines").value_or(0),
                row.get<std::optional<std::int64_t>>("matched").value_or(0), clock->now());
        },
        [](std::optional<std::optional<LastStockCount>> last) {
            return last.value_or(std::nullopt);
        });
}

}  // namespace velora
