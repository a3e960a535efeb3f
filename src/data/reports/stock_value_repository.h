#pragma once

#include "core/database/connection_pool.h"
#include "core/database/watched_query.h"
#include "data/reports/live_stock_positions.h"
#include "domain/reports/stock_flow_month.h"
#include "domain/reports/stock_health.h"
#include "domain/reports/stock_position.h"

#include <qcoro/qcorotask.h>
#include <QDate>
#include <QList>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace velora {

class Clock;

namespace db {
class Connection;
class Row;
}  // namespace db

// What the stock of a warehouse is worth, product by product, with how long
// each product has lain unsold and when it expires; what was bought and sold
// in each of the last six months; how many products are registered. Reads
// only. "Today" is the clock's local calendar date, fixed when a view starts
// (a view kept open across midnight goes on counting from its first day) and
// taken at every one-shot read.
class StockValueRepository {
public:
    // The sales window of every position, in days.
    static constexpr std::int64_t kWindowDays = 90;

    StockValueRepository(std::shared_ptr<db::ConnectionPool> database, const Clock& clock)
        : m_database(std::move(database)), m_clock(&clock) {}

    // The active products with stock in the warehouse (only batches not in
    // quarantine and above 0 pieces count), highest value at cost first; live.
    std::shared_ptr<LiveStockPositions> watchPositions(const QString& warehouseId) const;
    // The same list once.
    QCoro::Task<QList<StockPosition>> positions(QString warehouseId) const;
    // Six months, oldest first, the current one last; every warehouse.
    std::shared_ptr<db::WatchedQuery<QList<StockFlowMonth>>> watchFlow() const;
    // The number of active products.
    std::shared_ptr<db::WatchedQuery<std::int64_t>> watchRegisteredProducts() const;
    // The latest posted stock count of the warehouse, its age counted to the
    // clock's instant at every run; none without one, or when its posting
    // instant does not read.
    std::shared_ptr<db::WatchedQuery<std::optional<LastStockCount>>> watchLastCount(
        const QString& warehouseId) const;

    // The positions statement (?1 the warehouse, ?2 the window's first
    // business date) and the flow statement (?1 its first business date), for
    // the benchmarks and the tests.
    static const char* const kPositionsSql;
    static const char* const kFlowSql;

private:
    // The first day of the month five months before `today`'s.
    static QDate flowStart(const QDate& today);
    // The pharmacy's expiry warning horizon; 90 without a row or a value.
    static std::int64_t horizon(db::Connection& c);
    // One row of the positions statement, without its horizon.
    static StockPosition readPosition(const db::Row& row, const QDate& today);
    // A stored date, or an instant's local date; none for null, empty or
    // unreadable text.
    static std::optional<QDate> parse(const std::optional<QString>& text);
    static std::optional<std::int64_t> daysSince(const std::optional<QString>& text,
                                                 const QDate& today);
    static std::optional<std::int64_t> daysUntil(const std::optional<QString>& text,
                                                 const QDate& today);
    struct FlowRow {
        QString ym;
        std::int64_t buy = 0;
        std::int64_t sell = 0;
        std::int64_t revenue = 0;
    };
    static QList<StockFlowMonth> readFlow(const std::vector<FlowRow>& rows, const QDate& start);

    QDate today() const;

    std::shared_ptr<db::ConnectionPool> m_database;
    const Clock* m_clock;
};

}  // namespace velora
