#pragma once

#include "core/database/connection_pool.h"
#include "core/database/watched_query.h"
#include "domain/reports/busy_hours.h"
#include "domain/reports/sales_records.h"

#include <QDateTime>
#include <QString>

#include <memory>
#include <vector>

namespace velora {

// The live sales analytics: sales per business day, the rows of the busy
// hours picture, profit per product with its stock on hand, and the latest
// sales. Every view is one watched query that runs again whenever a table it
// reads changes; its window start (the local calendar date of `since`,
// inclusive, against the business dates) and its `now` are fixed when the
// view is made. Only posted documents count; a customer return enters every
// net figure with its sign reversed. Reads only.
class ReportsRepository {
public:
    explicit ReportsRepository(std::shared_ptr<db::ConnectionPool> database)
        : m_database(std::move(database)) {}

    // Oldest day first; days without a sale or return are absent.
    std::shared_ptr<db::WatchedQuery<std::vector<DailySales>>> watchDailySales(
        const QDateTime& since) const;
    // Posted sales of the 56 days up to `now` and the shifts that ran in them
    // (an open one however old), built into the picture.
    std::shared_ptr<db::WatchedQuery<BusyHours>> watchBusyHours(const QDateTime& now) const;
    // Products sold or returned since `since`, highest net revenue first, each
    // with its stock in the warehouse (quarantined batches left out).
    std::shared_ptr<db::WatchedQuery<std::vector<ProductProfit>>> watchProductProfits(
        const QDateTime& since, const QString& warehouseId) const;
    // The six latest posted sales, newest first (same instant: larger id first).
    std::shared_ptr<db::WatchedQuery<std::vector<RecentInvoice>>> watchRecentInvoices() const;

    // "YYYY-MM-DD" of the local date of `instant`.
    static QString windowStart(const QDateTime& instant);

    // The statements as they run, for the benchmarks beside the bare queries.
    static const char* const kProductProfitsSql;
    static const char* const kBusyHoursSql;

private:
    std::shared_ptr<db::ConnectionPool> m_database;
};

}  // namespace velora
