/*
 * Builds the summary of a sealed day and watches for the newest sealed one. A load begins with the
 * frozen report and stops there if the date has none; it then adds hourly sales, top lists and a
 * trend from the posted invoices and, given a warehouse, shortages and batches close to expiry.
 * The helpers each run one statement on a connection lent by the pool. The day's own totals come
 * from the seal, while the lists show the tables as they are when the load runs.
 */
#include "data/shifts/day_summary_repository.h"

#include "core/database/connection.h"
#include "core/utils/clock.h"
#include "core/utils/instant_text.h"
#include "data/inventory/expiry_repository.h"
#include "data/inventory/shortage_repository.h"
#include "data/shifts/day_closure_repository.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velora {

// Rows come back ungrouped because the hour wanted is the local one, which daySummaryHours works
// out from each instant.
const char* const DaySummaryRepository::kHourlySql =
    "SELECT occurred_at, total_iqd FROM invoices"
    " WHERE business_date = ? AND doc_type = 'sale' AND status = 'posted'";

// Grouping is by product, not by name, so a product renamed between two invoices stays one line
// under the alphabetically last of its names. The name also orders equal quantities, which decides
// who makes the cut at five.
const char* const DaySummaryRepository::kTopSoldSql =
    "SELECT MAX(ii.product_name_snapshot) AS name, SUM(ii.qty_base_units) AS qty"
    "  FROM invoice_items ii JOIN invoices i ON ii.invoice_id = i.id"
    " WHERE i.business_date = ? AND i.doc_type = 'sale' AND i.status = 'posted'"
    " GROUP BY ii.product_id ORDER BY qty DESC, name ASC LIMIT 5";

// Return lines are stored with positive totals and quantities, so the largest
// sum is the most returned.
const char* const DaySummaryRepository::kTopReturnedSql =
    "SELECT MAX(ii.product_name_snapshot) AS name, SUM(ii.line_total_iqd) AS value,"
    "       SUM(ii.qty_base_units) AS qty"
    "  FROM invoice_items ii JOIN invoices i ON ii.invoice_id = i.id"
    " WHERE i.business_date = ? AND i.doc_type = 'sale_return' AND i.status = 'posted'"
    " GROUP BY ii.product_id ORDER BY value DESC, name ASC LIMIT 3";

// Both bounds are inclusive. A CASE without a match gives NULL, which SUM skips, and COALESCE
// turns a day with no sale or no return into 0 there; otherwise the whole difference would be
// NULL. A day without posted documents has no row at all, so the reader must fill the gap.
const char* const DaySummaryRepository::kTrendSql =
    "SELECT business_date AS d,"
    " COALESCE(SUM(CASE WHEN doc_type = 'sale' THEN total_iqd END), 0) -"
    " COALESCE(SUM(CASE WHEN doc_type = 'sale_return' THEN total_iqd END), 0) AS net,"
    " COALESCE(SUM(CASE WHEN doc_type = 'sale' THEN cogs_iqd END), 0) -"
    " COALESCE(SUM(CASE WHEN doc_type = 'sale_return' THEN cogs_iqd END), 0) AS cogs"
    "  FROM invoices WHERE status = 'posted' AND business_date BETWEEN ? AND ?"
    " GROUP BY business_date";

namespace {

constexpr const char* kLatestSealedSql =
    "SELECT business_date FROM day_closures WHERE reopened_at IS NULL"
    " ORDER BY business_date DESC LIMIT 1";

// The dates are fixed-width "YYYY-MM-DD" text, so comparing and sorting them as text follows the
// calendar.
constexpr const char* kRecentSealedSql =
    "SELECT business_date, total_sales_iqd - total_returns_iqd AS net FROM day_closures"
    " WHERE reopened_at IS NULL AND business_date >= ? ORDER BY business_date DESC LIMIT 1";

using HourlySales = std::array<std::int64_t, 24>;

std::int64_t daySummaryInt(const db::Row& row, const char* column) {
    return row.get<std::optional<std::int64_t>>(column).value_or(0);
}

QString daySummaryText(const db::Row& row, const char* column) {
    return row.get<std::optional<QString>>(column).value_or(QString());
}

// Sums the posted sales of a date into 24 local hours; hours without a sale stay 0.
HourlySales daySummaryHours(db::Connection& c, const QString& date) {
    HourlySales hours{};
    db::Statement s = c.prepare(DaySummaryRepository::kHourlySql);
    s.bindAll({date});
    const db::Row row(s);
    while (s.step()) {
        // A sale whose time cannot be parsed is left out of the hours, so their sum may be below
        // the day's sales.
        const auto at = parseInstant(daySummaryText(row, "occurred_at"));
        if (!at)
            continue;
        // The hour follows the device's time zone: at UTC+3 a sale at 21:30 UTC counts under hour
        // 0. The business date has already chosen the row, so sales after midnight can still
        // belong to this day.
        const int hour = at->toLocalTime().time().hour();
        if (hour >= 0 && hour < 24)
            hours[static_cast<std::size_t>(hour)] += daySummaryInt(row, "total_iqd");
    }
    return hours;
}

QList<DaySummaryLine> daySummaryTopSold(db::Connection& c, const QString& date) {
    QList<DaySummaryLine> lines;
    for (auto& line : c.queryAll(DaySummaryRepository::kTopSoldSql, {date}, [](const db::Row& r) {
             return DaySummaryLine{daySummaryText(r, "name"), daySummaryInt(r, "qty"), QString()};
         }))
        lines.append(std::move(line));
    return lines;
}

QList<DaySummaryLine> daySummaryTopReturned(db::Connection& c, const QString& date) {
    QList<DaySummaryLine> lines;
    for (auto& line :
         c.queryAll(DaySummaryRepository::kTopReturnedSql, {date}, [](const db::Row& r) {
             return DaySummaryLine{
                 daySummaryText(r, "name"), daySummaryInt(r, "value"),
                 QString::number(daySummaryInt(r, "qty")) + QStringLiteral(" وحدة")};
         }))
        lines.append(std::move(line));
    return lines;
}

// Profit is derived here from the two net columns. With sales of 1000, returns of 200 and costs of
// 600 and 100, net is 800, cost is 500 and profit is 300.
QList<DayFigures> daySummaryTrend(db::Connection& c, const QString& from, const QString& to) {
    QList<DayFigures> days;
    for (auto& d : c.queryAll(DaySummaryRepository::kTrendSql, {from, to}, [](const db::Row& r) {
             const std::int64_t net = daySummaryInt(r, "net");
             return DayFigures{daySummaryText(r, "d"), net, net - daySummaryInt(r, "cogs")};
         }))
        days.append(std::move(d));
    return days;
}

QString daySummaryExpiryCaption(const ExpiringBatch& b) {
    return b.batchNumber + QStringLiteral(" · ") + QString::number(b.onHand) +
           QStringLiteral(" وحدة · ") +
           QStringLiteral("%1").arg(b.expiryDate.month(), 2, 10, QLatin1Char('0')) +
           QStringLiteral("/") + QString::number(b.expiryDate.year());
}

}  // namespace

// The zero padding matters, since the result is compared as text with stored dates: one day before
// 2024-03-01 is "2024-02-29". A date that does not parse yields "0000-00-00", because an invalid
// QDate reports 0 for each part.
QString DaySummaryRepository::daysBefore(const QString& date, int days) {
    const QDate d = QDate::fromString(date, Qt::ISODate).addDays(-days);
    return QStringLiteral("%1-%2-%3")
        .arg(d.year(), 4, 10, QLatin1Char('0'))
        .arg(d.month(), 2, 10, QLatin1Char('0'))
        .arg(d.day(), 2, 10, QLatin1Char('0'));
}

QCoro::Task<std::optional<DaySummary>> DaySummaryRepository::load(
    QString businessDate, std::optional<QString> warehouseId) const {
    const DayClosureRepository closures(m_database, *m_clock);
    auto frozenTask = closures.frozenReport(businessDate);
    std::optional<ZReport> report = co_await std::move(frozenTask);
    if (!report)
        co_return std::nullopt;

    DaySummary summary;
    summary.report = *report;
    summary.closingFloatIqd = report->closingFloatIqd.value_or(0);
    summary.drawerCounted = report->drawerCounted;

    auto hoursTask = m_database->read(
        [businessDate](db::Connection& c) { return daySummaryHours(c, businessDate); });
    summary.hourlySalesIqd = co_await std::move(hoursTask);

    auto soldTask = m_database->read(
        [businessDate](db::Connection& c) { return daySummaryTopSold(c, businessDate); });
    summary.topSold = co_await std::move(soldTask);

    auto returnedTask = m_database->read(
        [businessDate](db::Connection& c) { return daySummaryTopReturned(c, businessDate); });
    summary.topReturned = co_await std::move(returnedTask);

    // Seven days back makes the range eight dates long: for 2024-03-08 it starts at 2024-03-01.
    // That oldest day serves only lastWeek and the next six fill the week; the row of the date
    // itself is not used, as the sealed figures stand in for it.
    const QString from = daysBefore(businessDate, 7);
    auto trendTask = m_database->read(
        [from, businessDate](db::Connection& c) { return daySummaryTrend(c, from, businessDate); });
    const QList<DayFigures> trend = co_await std::move(trendTask);
    const auto figuresOn = [&trend](const QString& date) -> std::optional<DayFigures> {
        for (const DayFigures& d : trend) {
            if (d.date == date)
                return d;
        }
        return std::nullopt;
    };
    // Counting down from 6 appends the days oldest first. A day without a row is entered with
    // zeros, so the week holds seven consecutive dates, which bestOfWeek then compares.
    for (int n = 6; n >= 1; --n) {
        const QString date = daysBefore(businessDate, n);
        summary.week.append(figuresOn(date).value_or(DayFigures{date, 0, 0}));
    }
    // The date itself always shows what was sealed.
    summary.week.append(DayFigures{businessDate, summary.netSalesIqd(), summary.profitIqd()});
    // Unlike the days of the week, a missing day is not filled with zeros here: none means that
    // nothing was posted on it.
    summary.lastWeek = figuresOn(from);

    if (warehouseId) {
        const ShortageRepository shortages(m_database);
        auto shortTask = shortages.shortages(*warehouseId);
        for (const ShortageRow& r : co_await std::move(shortTask)) {
            summary.shortages.append(DaySummaryLine{
                r.displayName, r.onHand,
                QStringLiteral("حد الطلب ") + QString::number(r.effectiveReorderPoint)});
        }

        const ExpiryRepository expiry(m_database, *m_clock);
        auto expiryTask = expiry.batches(*warehouseId);
        for (const ExpiringBatch& b : co_await std::move(expiryTask)) {
            // Batches in any other band are left out of the list.
            if (b.band() == ExpiryBand::soon)
                summary.expiringSoon.append(
                    DaySummaryLine{b.productName, b.daysLeft, daySummaryExpiryCaption(b)});
        }
        // Fewest days left come first; the stable sort keeps the repository's order among batches
        // with equal days.
        std::stable_sort(
            summary.expiringSoon.begin(), summary.expiringSoon.end(),
            [](const DaySummaryLine& a, const DaySummaryLine& b) { return a.amount < b.amount; });
    }
    co_return summary;
}

std::shared_ptr<db::WatchedQuery<std::optional<QString>>>
DaySummaryRepository::watchLatestSealedDay() const {
    return m_database->watchOne<QString>(kLatestSealedSql, {});
}

std::shared_ptr<db::WatchedQuery<std::optional<RecentSealedDay>>>
DaySummaryRepository::watchRecentSealedDay(const QString& since) const {
    return m_database->watchOne<RecentSealedDay>(kRecentSealedSql, {since}, [](const db::Row& r) {
        return RecentSealedDay{r.get<QString>("business_date"), daySummaryInt(r, "net")};
    });
}

// Integer division truncates toward zero and the remainder takes the sign of the net, so the
// correction moves away from zero. A net of 1000 over 3 invoices leaves 1, and 2 < 3 keeps 333; a
// net of -5 over 2 gives -2 with remainder -1, and 2 >= 2 makes it -3.
std::int64_t DaySummary::averageInvoiceIqd() const {
    const std::int64_t n = report.invoiceCount;
    if (n <= 0)
        return 0;
    const std::int64_t net = netSalesIqd();
    // Halves away from zero, in integers.
    std::int64_t mean = net / n;
    const std::int64_t rest = net % n;
    if (2 * (rest < 0 ? -rest : rest) >= n)
        mean += rest < 0 ? -1 : 1;
    return mean;
}

// The date is itself the last entry of the week, but only a strictly higher profit defeats it, so
// it cannot lose to itself. Idle days count as 0: a day at a loss loses to them, while a day at
// exactly 0 ties. A week of fewer than two entries has nothing to compare.
bool DaySummary::bestOfWeek() const {
    if (week.size() < 2)
        return false;
    const std::int64_t own = profitIqd();
    return std::none_of(week.begin(), week.end(),
                        [own](const DayFigures& d) { return d.profitIqd > own; });
}

}  // namespace velora
