#pragma once

#include "core/database/connection.h"
#include "core/database/database_error.h"
#include "core/database/sql_value.h"
#include "core/database/statement.h"
#include "core/utils/clock.h"
#include "core/utils/listeners.h"
#include "core/utils/logger.h"

#include <qcoro/qcorotask.h>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <concepts>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velora::db {

namespace detail {

// Whether two results can be told equal. Containers and optionals are judged
// by their element, because their operator== exists for every element type
// and would fail only when used.
template <class U>
    struct Equatable : std::bool_constant < requires(const U& a, const U& b) {
    { a == b } -> std::convertible_to<bool>;
} > {};
template <class U, class A>
struct Equatable<std::vector<U, A>> : Equatable<U> {};
template <class U>
struct Equatable<std::optional<U>> : Equatable<U> {};
template <class U, class V>
struct Equatable<std::pair<U, V>> : std::bool_constant<Equatable<U>::value && Equatable<V>::value> {
};

}  // namespace detail

// A query kept live: it runs once at once on a read connection, learns the
// tables it reads when it is prepared, and runs again whenever a committed
// write touched one of them. Listeners hear a result only when it differs
// from the previous one (types without == always count as different).
//
// States: running → idle on its result; a change while running marks it
// dirty, and it runs once more when the run ends, so a burst of commits costs
// at most one more run. It stops with its last shared_ptr. Everything but
// `map` happens on the pool's thread.
//
// Made by the pool (ConnectionPool::watchOne, watchAll and watchScan), which
// hands it what it needs of itself: the pool as the context its runs are
// queued on (gone with the pool), how to run a read there, and its commits.
template <class T>
class WatchedQuery : public std::enable_shared_from_this<WatchedQuery<T>> {
public:
    using Map = std::function<T(Statement&)>;
    using OnValue = typename Listeners<T>::OnValue;
    using OnError = typename Listeners<T>::OnError;
    // One run's result and the tables it read.
    using Result = std::pair<T, QSet<QString>>;
    using Read = std::function<QCoro::Task<Result>(std::function<Result(Connection&)>)>;

    WatchedQuery(QObject* pool, Read read, std::string sql, SqlArgs args, Map map)
        : m_pool(pool),
          m_read(std::move(read)),
          m_sql(std::move(sql)),
          m_args(std::move(args)),
          m_map(std::move(map)) {}
    ~WatchedQuery() { QObject::disconnect(m_subscription); }
    WatchedQuery(const WatchedQuery&) = delete;
    WatchedQuery& operator=(const WatchedQuery&) = delete;

    // The last result delivered; nullopt until the first run has ended well.
    const std::optional<T>& latest() const { return m_latest; }

    // Calls onValue with each new result (not with the one already in
    // latest()) and onError with each failed run. Returns the token for
    // unlisten.
    int listen(OnValue onValue, OnError onError = {}) {
        return m_listeners.add(std::move(onValue), std::move(onError));
    }
    void unlisten(int token) { m_listeners.remove(token); }

    // The tables the last run read.
    const QSet<QString>& tables() const { return m_tables; }
    // Runs ended so far (for tests and measurements).
    int runCount() const { return m_runs; }
    // True while a run is going or queued.
    bool isPending() const { return m_running || m_scheduled; }

    // Runs again at most once every `ms` of `clock`'s time: a change sooner
    // than that after the last run began waits for the rest of the interval,
    // and every change meanwhile is taken up by that one run. For figures
    // that follow a burst of writes (a pharmacy's opening stock, line after
    // line) and need not follow each one. The clock must outlive the query.
    void throttle(std::int64_t ms, Clock& clock) {
        m_intervalMs = ms;
        m_clock = &clock;
    }

private:
    friend class ConnectionPool;

    // `subscription` calls onTablesChanged after each commit of the pool.
    void start(QMetaObject::Connection subscription) {
        m_subscription = subscription;
        launch();
    }

    void onTablesChanged(const QSet<QString>& changed) {
        // Before the first run has ended the tables are not known yet: any
        // change may matter.
        if (m_known && !m_tables.intersects(changed))
            return;
        if (m_running) {
            m_dirty = true;
            return;
        }
        schedule();
    }

    // Several announcements queued behind each other lead to one run.
    void schedule() {
        if (m_scheduled || !m_pool)
            return;
        m_scheduled = true;
        std::weak_ptr<WatchedQuery> weak = this->weak_from_this();
        if (m_clock && m_launchedAt) {
            const std::int64_t wait = *m_launchedAt + m_intervalMs - m_clock->monotonicMs();
            if (wait > 0) {
                m_wait = m_clock->callAfter(wait, m_pool.data(), [weak] {
                    if (auto self = weak.lock()) {
                        self->m_scheduled = false;
                        if (!self->m_running)
                            self->launch();
                    }
                });
                return;
            }
        }
        QMetaObject::invokeMethod(
            m_pool.data(),
            [weak] {
                if (auto self = weak.lock()) {
                    self->m_scheduled = false;
                    if (!self->m_running)
                        self->launch();
                }
            },
            Qt::QueuedConnection);
    }

    void launch() {
        m_running = true;
        m_dirty = false;
        if (m_clock)
            m_launchedAt = m_clock->monotonicMs();
        runOnce(this->weak_from_this(), m_pool, m_read, m_sql, m_args, m_map);
    }

    static QCoro::Task<> runOnce(std::weak_ptr<WatchedQuery> weak, QPointer<QObject> pool,
                                 Read read, std::string sql, SqlArgs args, Map map) {
        std::optional<Result> result;
        std::exception_ptr error;
        try {
            if (!pool) {
                throw PoolClosedError(0, QStringLiteral("the connection pool is gone"));
            }
            // Named, not temporaries of the co_await expression: GCC 12
            // destroys such temporaries twice.
            auto body = [sql, args, map](Connection& connection) {
                QSet<QString> tables;
                Statement statement = connection.prepareTracked(sql, tables);
                statement.bindAll(args);
                T value = map(statement);
                return Result(std::move(value), std::move(tables));
            };
            auto task = read(std::move(body));
            result.emplace(co_await std::move(task));
        } catch (...) {
            error = std::current_exception();
        }
        auto self = weak.lock();
        if (!self)
            co_return;
        self->m_running = false;
        ++self->m_runs;
        if (result) {
            self->m_tables = std::move(result->second);
            self->m_known = true;
            self->deliver(std::move(result->first));
        } else {
            self->fail(error);
        }
        if (self->m_dirty)
            self->schedule();
    }

    void deliver(T value) {
        if constexpr (detail::Equatable<T>::value) {
            if (m_latest && *m_latest == value)
                return;
        }
        m_latest = std::move(value);
        m_listeners.deliver(*m_latest);
    }

    void fail(const std::exception_ptr& error) {
        if (!m_listeners.fail(error))
            Logger(QStringLiteral("db")).warning(QStringLiteral("Watched query failed"), error);
    }

    QPointer<QObject> m_pool;
    Read m_read;
    std::string m_sql;
    SqlArgs m_args;
    Map m_map;
    QMetaObject::Connection m_subscription;
    std::optional<T> m_latest;
    Listeners<T> m_listeners;
    QSet<QString> m_tables;
    bool m_known = false;
    bool m_running = false;
    bool m_dirty = false;
    bool m_scheduled = false;
    int m_runs = 0;
    std::int64_t m_intervalMs = 0;
    Clock* m_clock = nullptr;
    std::optional<std::int64_t> m_launchedAt;
    std::unique_ptr<ClockTimer> m_wait;
};

}  // namespace velora::db
