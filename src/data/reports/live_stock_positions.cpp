/*
 * Completes each result of the watched query with a horizon that has to be read asynchronously. A
 * result goes through arrived into m_pending; drain takes results out one at a time, awaits the
 * horizon, writes it into the positions and passes the list to deliver, which tells the listeners.
 * The query callbacks and the coroutine hold only a weak pointer while they wait, so dropping the
 * last owner ends the work at the next lock.
 */
#include "data/reports/live_stock_positions.h"

#include "core/utils/async.h"
#include "core/utils/logger.h"

namespace velora {

std::shared_ptr<LiveStockPositions> LiveStockPositions::start(
    std::shared_ptr<db::WatchedQuery<Rows>> rows, ReadHorizon readHorizon) {
    std::shared_ptr<LiveStockPositions> live(
        new LiveStockPositions(std::move(rows), std::move(readHorizon)));
    std::weak_ptr<LiveStockPositions> weak = live;
    // The query's first run ends on a later turn of the event loop, so
    // nothing is missed by listening now; a result it already holds is taken
    // as the first.
    live->m_rowsToken = live->m_rows->listen(
        [weak](const Rows& result) {
            if (auto self = weak.lock())
                self->arrived(result);
        },
        [weak](std::exception_ptr error) {
            if (auto self = weak.lock())
                self->fail(error);
        });
    if (const auto& ready = live->m_rows->latest())
        live->arrived(*ready);
    return live;
}

// The shared query can outlive this object, so its registration is removed here.
LiveStockPositions::~LiveStockPositions() {
    m_rows->unlisten(m_rowsToken);
}

int LiveStockPositions::listen(OnValue onValue, OnError onError) {
    return m_listeners.add(std::move(onValue), std::move(onError));
}

void LiveStockPositions::arrived(const Rows& rows) {
    m_pending.push_back(rows);
    if (m_mapping)
        return;
    // Set before drain starts, because the coroutine runs at once up to its first suspension; a
    // second drain beside it could break the arrival order.
    m_mapping = true;
    runUnawaited(drain(weak_from_this()));
}

QCoro::Task<> LiveStockPositions::drain(std::weak_ptr<LiveStockPositions> weak) {
    for (;;) {
        std::optional<Rows> rows;
        // The read is started while self is locked but awaited after the block, so the suspended
        // coroutine does not keep the object alive.
        std::optional<QCoro::Task<std::int64_t>> reading;
        {
            auto self = weak.lock();
            if (!self)
                co_return;
            if (self->m_pending.empty()) {
                self->m_mapping = false;
                co_return;
            }
            rows.emplace(std::move(self->m_pending.front()));
            self->m_pending.pop_front();
            reading.emplace(self->m_readHorizon());
        }
        std::int64_t horizon = 0;
        std::exception_ptr error;
        try {
            horizon = co_await std::move(*reading);
        } catch (...) {
            error = std::current_exception();
        }
        auto self = weak.lock();
        if (!self)
            co_return;
        ++self->m_mapped;
        // A failed horizon drops this result alone; the loop goes on with the next one.
        if (error) {
            self->fail(error);
            continue;
        }
        QList<StockPosition> positions;
        positions.reserve(static_cast<qsizetype>(rows->positions.size()));
        for (StockPosition& p : rows->positions) {
            p.horizonDays = horizon;
            positions.append(std::move(p));
        }
        self->deliver(std::move(positions));
    }
}

void LiveStockPositions::deliver(QList<StockPosition> positions) {
    if (m_latest && *m_latest == positions)
        return;
    // Stored before the listeners run, so latest() already agrees with what they receive.
    m_latest = std::move(positions);
    m_listeners.deliver(*m_latest);
}

void LiveStockPositions::fail(const std::exception_ptr& error) {
    if (!m_listeners.fail(error))
        Logger(QStringLiteral("db")).warning(QStringLiteral("Stock positions view failed"), error);
}

}  // namespace velora
