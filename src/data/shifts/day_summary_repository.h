#pragma once

#include "core/database/connection_pool.h"
#include "core/database/watched_query.h"
#include "data/shifts/day_summary.h"

#include <qcoro/qcorotask.h>
#include <QDate>
#include <QString>

#include <memory>
#include <optional>

namespace velora {

class Clock;

// A sealed business date and its net sales (total sales less returns).
struct RecentSealedDay {
    QString date;
    std::int64_t netIqd = 0;
    friend bool operator==(const RecentSealedDay&, const RecentSealedDay&) = default;
};

// The figures of the day summary. Reads only, one after another and outside
// any transaction; at most seven reads for a summary.
class DaySummaryRepository {
public:
    DaySummaryRepository(std::shared_ptr<db::ConnectionPool> database, const Clock& clock)
        : m_database(std::move(database)), m_clock(&clock) {}

    // The summary of a sealed date ("YYYY-MM-DD"); none when the date has no
    // live closure. Shortages and expiring batches come from `warehouseId`,
    // and are empty without one. A failing read fails the whole load.
    QCoro::Task<std::optional<DaySummary>> load(QString businessDate,
                                                std::optional<QString> warehouseId) const;

    // The business date of the newest live closure, kept live.
    std::shared_ptr<db::WatchedQuery<std::optional<QString>>> watchLatestSealedDay() const;
    // The newest live closure on or after `since`, kept live.
    std::shared_ptr<db::WatchedQuery<std::optional<RecentSealedDay>>> watchRecentSealedDay(
        const QString& since) const;

    // The calendar date `days` before `date`, as "YYYY-MM-DD".
    static QString daysBefore(const QString& date, int days);

    // The statements as they run, for the benchmark beside the bare ones.
    static const char* const kHourlySql;
    static const char* const kTopSoldSql;
    static const char* const kTopReturnedSql;
    static const char* const kTrendSql;

private:
    std::shared_ptr<db::ConnectionPool> m_database;
    const Clock* m_clock;
};

}  // namespace velora
