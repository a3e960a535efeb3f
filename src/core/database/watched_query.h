#pragma once

#include "core/database/connection_pool.h"
#include "core/utils/clock.h"
#include "core/utils/logger.h"

#include <QMetaObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <concepts>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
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
template <class T>
class WatchedQuery : public std::enable_shared_from_this<WatchedQuery<T>> {
public:
    using Map = std::function<T(Statement&)>;
    using OnValue = std::function<void(const T&)>;
    using OnError = std::function<void(std::exception_ptr)>;

    // Made through ConnectionPool::watch.
    WatchedQuery(ConnectionPool* pool, QString sql, SqlArgs args, Map map)
        : m_pool(pool), m_sql(std::move(sql)), m_args(std::move(args)), m_map(std::move(map)) {}
    ~WatchedQuery() { QObject::disconnect(m_subscription); }
    WatchedQuery(const WatchedQuery&) = delete;
    WatchedQuery& operator=(const WatchedQuery&) = delete;

    // The last result delivered; nullopt until the first run has ended well.
    const std::optional<T>& latest() const { return m_latest; }

    // Calls onValue with each new result (not with the one already in
    // latest()) and onError with each failed run. Returns the token for
    // unlisten.
    int listen(OnValue onValue, OnError onError = {}) {
        const int token = ++m_lastToken;
        m_listeners.emplace(token, Listener{std::move(onValue), std::move(onError)});
        return token;
    }
    void unlisten(int token) { m_listeners.erase(token); }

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

    struct Listener {
        OnValue onValue;
        OnError onError;
    };

    void start() {
        std::weak_ptr<WatchedQuery> weak = this->weak_from_this();
        m_subscription = QObject::connect(m_pool, &ConnectionPool::tablesChanged, m_pool,
                                          [weak](const QSet<QString>& changed) {
                                              if (auto self = weak.lock())
                                                  self->onTablesChanged(changed);
                                          });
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
        runOnce(this->weak_from_this(), m_pool, m_sql, m_args, m_map);
    }

    static QCoro::Task<> runOnce(std::weak_ptr<WatchedQuery> weak, QPointer<ConnectionPool> pool,
                                 QString sql, SqlArgs args, Map map) {
        std::optional<std::pair<T, QSet<QString>>> result;
        std::exception_ptr error;
        try {
            if (!pool) {
                throw PoolClosedError(0, QStringLiteral("the connection pool is gone"));
            }
            // Named, not temporaries of the co_await expression: GCC 12
            // destroys such temporaries twice.
            auto body = [sql, args, map](Connection& connection) {
                QSet<QString> tables;
                const QByteArray text = sql.toUtf8();
                Statement statement = connection.prepareTracked(
                    std::string_view(text.constData(), text.size()), tables);
                statement.bindAll(args);
                T value = map(statement);
                return std::pair<T, QSet<QString>>(std::move(value), std::move(tables));
            };
            auto task = pool->read(std::move(body));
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
        // A listener may unlisten (itself or others) while being called.
        std::vector<int> tokens;
        for (const auto& [token, listener] : m_listeners)
            tokens.push_back(token);
        for (int token : tokens) {
            auto it = m_listeners.find(token);
            if (it != m_listeners.end() && it->second.onValue) {
                auto onValue = it->second.onValue;
                onValue(*m_latest);
            }
        }
    }

    void fail(const std::exception_ptr& error) {
        bool heard = false;
        std::vector<int> tokens;
        for (const auto& [token, listener] : m_listeners)
            tokens.push_back(token);
        for (int token : tokens) {
            auto it = m_listeners.find(token);
            if (it != m_listeners.end() && it->second.onError) {
                heard = true;
                auto onError = it->second.onError;
                onError(error);
            }
        }
        if (!heard)
            Logger(QStringLiteral("db")).warning(QStringLiteral("Watched query failed"), error);
    }

    QPointer<ConnectionPool> m_pool;
    QString m_sql;
    SqlArgs m_args;
    Map m_map;
    QMetaObject::Connection m_subscription;
    std::optional<T> m_latest;
    std::map<int, Listener> m_listeners;
    int m_lastToken = 0;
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

template <class T>
std::shared_ptr<WatchedQuery<T>> ConnectionPool::watch(QString sql, SqlArgs args,
                                                       std::function<T(Statement&)> map) {
    auto query =
        std::make_shared<WatchedQuery<T>>(this, std::move(sql), std::move(args), std::move(map));
    query->start();
    return query;
}

template <class T, class Map>
std::shared_ptr<WatchedQuery<std::optional<T>>> ConnectionPool::watchOne(std::string_view sql,
                                                                         SqlArgs args, Map map) {
    return watch<std::optional<T>>(
        QString::fromUtf8(sql.data(), static_cast<qsizetype>(sql.size())), std::move(args),
        [map = std::move(map)](Statement& statement) mutable -> std::optional<T> {
            return mapOne(statement, map);
        });
}

template <class T>
std::shared_ptr<WatchedQuery<std::optional<T>>> ConnectionPool::watchOne(std::string_view sql,
                                                                         SqlArgs args) {
    return watch<std::optional<T>>(
        QString::fromUtf8(sql.data(), static_cast<qsizetype>(sql.size())), std::move(args),
        [](Statement& statement) -> std::optional<T> {
            if (!statement.step())
                return std::nullopt;
            return Row(statement).get<std::optional<T>>(0);
        });
}

template <class T, class Map>
std::shared_ptr<WatchedQuery<std::vector<T>>> ConnectionPool::watchAll(std::string_view sql,
                                                                       SqlArgs args, Map map) {
    return watch<std::vector<T>>(
        QString::fromUtf8(sql.data(), static_cast<qsizetype>(sql.size())), std::move(args),
        [map = std::move(map)](Statement& statement) mutable -> std::vector<T> {
            std::vector<T> rows;
            while (statement.step())
                rows.push_back(map(Row(statement)));
            return rows;
        });
}

template <class T, class Map, class Then>
auto ConnectionPool::watchOne(std::string_view sql, SqlArgs args, Map map, Then then)
    -> std::shared_ptr<WatchedQuery<std::invoke_result_t<Then&, std::optional<T>>>> {
    using R = std::invoke_result_t<Then&, std::optional<T>>;
    return watch<R>(QString::fromUtf8(sql.data(), static_cast<qsizetype>(sql.size())),
                    std::move(args),
                    [map = std::move(map), then = std::move(then)](Statement& statement) mutable {
                        std::optional<T> row = mapOne(statement, map);
                        return then(std::move(row));
                    });
}

template <class T, class Map, class Then>
auto ConnectionPool::watchAll(std::string_view sql, SqlArgs args, Map map, Then then)
    -> std::shared_ptr<WatchedQuery<std::invoke_result_t<Then&, std::vector<T>>>> {
    using R = std::invoke_result_t<Then&, std::vector<T>>;
    return watch<R>(QString::fromUtf8(sql.data(), static_cast<qsizetype>(sql.size())),
                    std::move(args),
                    [map = std::move(map), then = std::move(then)](Statement& statement) mutable {
                        std::vector<T> rows;
                        while (statement.step())
                            rows.push_back(map(Row(statement)));
                        return then(std::move(rows));
                    });
}

}  // namespace velora::db
