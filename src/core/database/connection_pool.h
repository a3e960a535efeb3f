#pragma once

#include "core/database/connection.h"
#include "core/database/database_error.h"
#include "core/database/row_changes.h"
#include "core/database/sql_value.h"
#include "core/database/statement.h"
#include "core/database/watched_query.h"

#include <qcoro/qcorotask.h>
#include <QObject>
#include <QSet>
#include <QString>

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <type_traits>
#include <vector>

namespace velora::db {

struct PoolOptions {
    QString path;
    // SQLCipher passphrase; none opens the file unencrypted with the same options.
    std::optional<QString> key;
    // Read connections, opened on first need (at least 1, at most 5).
    int readers = 5;
};

namespace detail {

enum class JobKind { Open, Read, Write, WriteRaw };

// What a body produced (or threw), handed from a worker to the awaiter. The
// hand-over is a queued call, which orders the worker's writes before the
// awaiter's reads.
template <class R>
struct Outcome {
    std::optional<R> value;
    std::exception_ptr error;
    std::coroutine_handle<> waiter;

    template <class F>
    void run(F& fn, Connection& connection) {
        value.emplace(fn(connection));
    }
    R take() {
        if (error)
            std::rethrow_exception(error);
        return std::move(*value);
    }
};

template <>
struct Outcome<void> {
    std::exception_ptr error;
    std::coroutine_handle<> waiter;

    template <class F>
    void run(F& fn, Connection& connection) {
        fn(connection);
    }
    void take() {
        if (error)
            std::rethrow_exception(error);
    }
};

// One unit of work for a worker thread.
class Job {
public:
    virtual ~Job() = default;
    // Runs the body on `connection`; false when it threw (the error is kept).
    virtual bool run(Connection& connection) noexcept = 0;
    // Ends the job with `error` in place of (or over) the body's result.
    virtual void fail(std::exception_ptr error) noexcept = 0;
    // What resumes the awaiter; the pool calls it on its own thread. Last
    // call on the job.
    virtual std::function<void()> resumer() = 0;
};
using JobPtr = std::unique_ptr<Job>;

template <class R, class F>
class FnJob final : public Job {
public:
    FnJob(F fn, std::shared_ptr<Outcome<R>> outcome)
        : m_fn(std::move(fn)), m_outcome(std::move(outcome)) {}

    bool run(Connection& connection) noexcept override {
        try {
            m_outcome->run(m_fn, connection);
            return true;
        } catch (...) {
            m_outcome->error = std::current_exception();
            return false;
        }
    }
    void fail(std::exception_ptr error) noexcept override { m_outcome->error = std::move(error); }
    // Takes the job's share of the outcome along, so that the outcome (a
    // result, an exception) is destroyed on the pool's thread, never on the
    // worker while the awaiter may still be reading it.
    std::function<void()> resumer() override {
        return [outcome = std::move(m_outcome)] { outcome->waiter.resume(); };
    }

private:
    F m_fn;
    std::shared_ptr<Outcome<R>> m_outcome;
};

}  // namespace detail

// The connection pool of one database file: one write connection on its own
// thread and up to five read connections on threads of their own. It lives on
// the thread that opened it (the UI thread); every awaited result resumes
// there, and the pool must be awaited from that thread only.
//
// States: open → (close) → closing (queued work still runs, new work fails
// with PoolClosedError) → closed (every connection closed, threads ended).
class ConnectionPool : public QObject, public std::enable_shared_from_this<ConnectionPool> {
    Q_OBJECT

public:
    // Opens the write connection first (it switches the file to WAL); the read
    // connections follow lazily, one whenever a read finds every open reader
    // busy, so start-up pays one key derivation, not six.
    static QCoro::Task<std::shared_ptr<ConnectionPool>> open(PoolOptions options);
    ~ConnectionPool() override;

    // fn(Connection&) runs on a read connection (read-only; it sees the last
    // committed state). The awaited result is fn's result or its exception.
    template <class F>
    QCoro::Task<std::invoke_result_t<F, Connection&>> read(F fn) {
        return runJob<std::invoke_result_t<F, Connection&>>(detail::JobKind::Read, std::move(fn));
    }

    // fn runs inside BEGIN IMMEDIATE … COMMIT on the write connection, in call
    // order. An exception rolls back and reaches the awaiter unchanged. After
    // COMMIT the touched tables are announced through tablesChanged. Called
    // from inside a write body of this pool it throws NestedWriteError at once
    // (the inner write could never start).
    template <class F>
    QCoro::Task<std::invoke_result_t<F, Connection&>> write(F fn) {
        refuseNestedWrite();
        return runJob<std::invoke_result_t<F, Connection&>>(detail::JobKind::Write, std::move(fn));
    }

    // Like write(), without the surrounding transaction: the body begins and
    // commits its own. A transaction it leaves open is rolled back. Each of its
    // commits is announced on its own.
    template <class F>
    QCoro::Task<std::invoke_result_t<F, Connection&>> writeRaw(F fn) {
        refuseNestedWrite();
        return runJob<std::invoke_result_t<F, Connection&>>(detail::JobKind::WriteRaw,
                                                            std::move(fn));
    }

    // Lets queued and running work finish, then closes every connection. Safe
    // to call more than once.
    QCoro::Task<> close();

    // Queries that run at once and again after every commit that touched a
    // table they read; see WatchedQuery. The mappers run on a reader thread.
    // These are defined in core/database/watched_query.h: include it where
    // they are called.
    //
    // The first row through map(const Row&) (none without a row), or every
    // row. Without a mapper, watchOne reads the first column as T (none
    // without a row or for NULL).
    template <class T, class Map>
    std::shared_ptr<WatchedQuery<std::optional<T>>> watchOne(std::string_view sql, SqlArgs args,
                                                             Map map);
    template <class T>
    std::shared_ptr<WatchedQuery<std::optional<T>>> watchOne(std::string_view sql,
                                                             SqlArgs args = {});
    template <class T, class Map>
    std::shared_ptr<WatchedQuery<std::vector<T>>> watchAll(std::string_view sql, SqlArgs args,
                                                           Map map);
    // The same, with the mapped result handed to then(): then(std::optional<T>)
    // after watchOne, then(std::vector<T>) after watchAll; the query holds
    // what then() returns (a default for no row, a list or a map built from
    // the rows):
    //   pool.watchOne<int>(kScaleSql, {key}, &scaleOf,
    //                      [](std::optional<int> scale) { return scale.value_or(100); })
    template <class T, class Map, class Then>
    auto watchOne(std::string_view sql, SqlArgs args, Map map, Then then)
        -> std::shared_ptr<WatchedQuery<std::invoke_result_t<Then&, std::optional<T>>>>;
    template <class T, class Map, class Then>
    auto watchAll(std::string_view sql, SqlArgs args, Map map, Then then)
        -> std::shared_ptr<WatchedQuery<std::invoke_result_t<Then&, std::vector<T>>>>;
    // A hot scan that steps the statement itself: it looks its columns up by
    // name once (Statement::columnIndex) and reads the found indices on every
    // row.
    template <class T>
    std::shared_ptr<WatchedQuery<T>> watchScan(std::string_view sql, SqlArgs args,
                                               std::function<T(Statement&)> scan);

    const QString& path() const { return m_options.path; }
    bool isEncrypted() const { return m_options.key.has_value(); }
    bool isClosed() const;
    // Read connections opened so far, and the most it opens.
    int openReaderCount() const;
    int readerLimit() const;
    // True on the calling thread while it runs a write body of this pool.
    bool isWriterThread() const;
    // True on the calling thread while it runs a write body of any pool.
    static bool inWriteBody();

signals:
    // Once per committed write transaction that changed rows, with the tables
    // it changed. Never for a rollback.
    void tablesChanged(const QSet<QString>& tables);
    // Just before each tablesChanged: the rows that transaction changed.
    void rowsChanged(const velora::db::RowChangesPtr& rows);
    // The last worker has stopped and every connection is closed.
    void closed();

private:
    template <class R>
    class Awaiter {
    public:
        Awaiter(ConnectionPool* pool, detail::JobKind kind, detail::JobPtr job,
                std::shared_ptr<detail::Outcome<R>> outcome)
            : m_pool(pool), m_kind(kind), m_job(std::move(job)), m_outcome(std::move(outcome)) {}
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> waiter) {
            // Handed over only now that the waiter is known; the job resumes it
            // through a queued call, never from inside this function.
            m_outcome->waiter = waiter;
            m_pool->submit(m_kind, std::move(m_job));
        }
        R await_resume() { return m_outcome->take(); }

    private:
        ConnectionPool* m_pool;
        detail::JobKind m_kind;
        detail::JobPtr m_job;
        std::shared_ptr<detail::Outcome<R>> m_outcome;
    };

    explicit ConnectionPool(PoolOptions options);

    template <class R, class F>
    QCoro::Task<R> runJob(detail::JobKind kind, F fn) {
        // Tasks start eagerly: the job is queued before the caller gets the
        // task, so writes queue in call order.
        // The pool keeps itself alive in its own tasks, so a caller may hand
        // its task on without holding the pool.
        const std::shared_ptr<ConnectionPool> keep = weak_from_this().lock();
        auto outcome = std::make_shared<detail::Outcome<R>>();
        auto job = std::make_unique<detail::FnJob<R, F>>(std::move(fn), outcome);
        // A named awaiter: GCC 12 mishandles temporaries in co_await
        // expressions.
        Awaiter<R> awaiter(this, kind, std::move(job), std::move(outcome));
        if constexpr (std::is_void_v<R>) {
            co_await std::move(awaiter);
        } else {
            co_return co_await std::move(awaiter);
        }
    }

    void submit(detail::JobKind kind, detail::JobPtr job);
    void refuseNestedWrite() const;

    struct Workers;
    PoolOptions m_options;
    std::unique_ptr<Workers> m_workers;
    bool m_closing = false;
    bool m_closed = false;
};

}  // namespace velora::db

namespace velora::db {

template <class T>
std::shared_ptr<WatchedQuery<T>> ConnectionPool::watchScan(std::string_view sql, SqlArgs args,
                                                           std::function<T(Statement&)> scan) {
    using Query = WatchedQuery<T>;
    // The query runs only while the pool is there (it holds the pool by a
    // QPointer), so the read may hold it by its address.
    typename Query::Read read = [pool =
                                     this](std::function<typename Query::Result(Connection&)> job) {
        return pool->read(std::move(job));
    };
    auto query = std::make_shared<Query>(this, std::move(read), std::string(sql), std::move(args),
                                         std::move(scan));
    std::weak_ptr<Query> weak = query;
    query->start(QObject::connect(this, &ConnectionPool::tablesChanged, this,
                                  [weak](const QSet<QString>& changed) {
                                      if (auto self = weak.lock())
                                          self->onTablesChanged(changed);
                                  }));
    return query;
}

template <class T, class Map>
std::shared_ptr<WatchedQuery<std::optional<T>>> ConnectionPool::watchOne(std::string_view sql,
                                                                         SqlArgs args, Map map) {
    return watchScan<std::optional<T>>(
        sql, std::move(args),
        [map = std::move(map)](Statement& statement) mutable -> std::optional<T> {
            return mapOne(statement, map);
        });
}

template <class T>
std::shared_ptr<WatchedQuery<std::optional<T>>> ConnectionPool::watchOne(std::string_view sql,
                                                                         SqlArgs args) {
    return watchScan<std::optional<T>>(sql, std::move(args),
                                       [](Statement& statement) -> std::optional<T> {
                                           if (!statement.step())
                                               return std::nullopt;
                                           return Row(statement).get<std::optional<T>>(0);
                                       });
}

template <class T, class Map>
std::shared_ptr<WatchedQuery<std::vector<T>>> ConnectionPool::watchAll(std::string_view sql,
                                                                       SqlArgs args, Map map) {
    return watchScan<std::vector<T>>(sql, std::move(args),
                                     [map = std::move(map)](Statement& statement) mutable {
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
    return watchScan<R>(
        sql, std::move(args),
        [map = std::move(map), then = std::move(then)](Statement& statement) mutable {
            std::optional<T> row = mapOne(statement, map);
            return then(std::move(row));
        });
}

template <class T, class Map, class Then>
auto ConnectionPool::watchAll(std::string_view sql, SqlArgs args, Map map, Then then)
    -> std::shared_ptr<WatchedQuery<std::invoke_result_t<Then&, std::vector<T>>>> {
    using R = std::invoke_result_t<Then&, std::vector<T>>;
    return watchScan<R>(
        sql, std::move(args),
        [map = std::move(map), then = std::move(then)](Statement& statement) mutable {
            std::vector<T> rows;
            while (statement.step())
                rows.push_back(map(Row(statement)));
            return then(std::move(rows));
        });
}

}  // namespace velora::db
