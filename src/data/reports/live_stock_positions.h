#pragma once

#include "core/database/watched_query.h"
#include "core/utils/listeners.h"
#include "domain/reports/stock_position.h"

#include <qcoro/qcorotask.h>
#include <QList>

#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace velora {

// The live stock positions of one warehouse: a watched positions query whose
// every result is completed with the expiry horizon, read anew for it, before
// it is handed on. The horizon is a query of its own, so a change of it alone
// does not re-run the positions; the next run picks it up.
//
// States: idle; mapping (a result awaits its horizon). Results that arrive
// while mapping wait in arrival order, so a later result never overtakes an
// earlier one. It has the watched query's latest / listen / unlisten, and stops
// with its last shared_ptr.
class LiveStockPositions : public std::enable_shared_from_this<LiveStockPositions> {
public:
    using OnValue = std::function<void(const QList<StockPosition>&)>;
    using OnError = std::function<void(std::exception_ptr)>;
    // One run's positions without their horizon. No ==: every run is mapped,
    // also one whose rows did not change, so that it carries the horizon then
    // in force.
    struct Rows {
        std::vector<StockPosition> positions;
    };
    using ReadHorizon = std::function<QCoro::Task<std::int64_t>()>;

    static std::shared_ptr<LiveStockPositions> start(std::shared_ptr<db::WatchedQuery<Rows>> rows,
                                                     ReadHorizon readHorizon);
    ~LiveStockPositions();
    LiveStockPositions(const LiveStockPositions&) = delete;
    LiveStockPositions& operator=(const LiveStockPositions&) = delete;

    // The last list delivered; none until the first has been mapped.
    const std::optional<QList<StockPosition>>& latest() const { return m_latest; }
    // Each later list that differs from the one before, and each failure of
    // a run or of its horizon. Returns the token for unlisten.
    int listen(OnValue onValue, OnError onError = {});
    void unlisten(int token) { m_listeners.remove(token); }

    // Results mapped so far, delivered or not (for tests).
    int mappedCount() const { return m_mapped; }

private:
    LiveStockPositions(std::shared_ptr<db::WatchedQuery<Rows>> rows, ReadHorizon readHorizon)
        : m_rows(std::move(rows)), m_readHorizon(std::move(readHorizon)) {}

    void arrived(const Rows& rows);
    static QCoro::Task<> drain(std::weak_ptr<LiveStockPositions> weak);
    void deliver(QList<StockPosition> positions);
    void fail(const std::exception_ptr& error);

    std::shared_ptr<db::WatchedQuery<Rows>> m_rows;
    ReadHorizon m_readHorizon;
    int m_rowsToken = 0;
    std::deque<Rows> m_pending;
    bool m_mapping = false;
    int m_mapped = 0;
    std::optional<QList<StockPosition>> m_latest;
    Listeners<QList<StockPosition>> m_listeners;
};

}  // namespace velora
