#pragma once

#include <qcoro/qcorotask.h>
#include <QList>
#include <QString>

#include <memory>

#include "core/database/connection_pool.h"
#include "core/database/watched_query.h"
#include "data/documents/open_terminal.h"

namespace velora {

// The sealed business dates and what their seal must know.
class DayClosureRepository {
public:
    explicit DayClosureRepository(std::shared_ptr<db::ConnectionPool> database)
        : m_database(std::move(database)) {}

    // Every shift still open on or before `businessDate` ("YYYY-MM-DD"), on
    // any terminal, in the order of the terminals' codes. A missing terminal
    // reads as code "?", a missing opener as "—".
    QCoro::Task<QList<OpenTerminal>> openDrawers(QString businessDate) const;
    // The same list kept live: it runs again after every change to the shifts,
    // terminals or profiles and is heard only when the list differs.
    std::shared_ptr<db::WatchedQuery<QList<OpenTerminal>>> watchOpenDrawers(
        const QString& businessDate) const;
    // Whether the shift has booked cash on a business date after
    // `businessDate`, kept live.
    std::shared_ptr<db::WatchedQuery<bool>> watchTradedSince(const QString& shiftId,
                                                             const QString& businessDate) const;

private:
    // The same on a given connection (inside a seal's own transaction).
    static QList<OpenTerminal> openDrawersOn(db::Connection& c, const QString& businessDate);

    std::shared_ptr<db::ConnectionPool> m_database;
};

}  // namespace velora
