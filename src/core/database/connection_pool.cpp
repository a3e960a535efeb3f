#include "core/database/connection_pool.h"

#include "core/database/transaction.h"
#include "core/database/wal_guard.h"
#include "core/utils/logger.h"

#include <qcoro/qcorosignal.h>
#include <sqlcipher/sqlite3.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace velora::db {

namespace {

thread_local const ConnectionPool* t_writerOf = nullptr;

const Logger& connectionPoolLog() {
    static const Logger logger(QStringLiteral("db"));
    return logger;
}

// Collects, on the write connection, the tables each transaction changed.
// The commit hook runs before the commit is durable, so its set is only a
// candidate until the next statement starts (or the job ends) without a
// rollback in between: a commit that fails and rolls back announces nothing.
class ChangeTracker {
public:
    void install(sqlite3* db) {
        sqlite3_update_hook(db, &ChangeTracker::onUpdate, this);
        sqlite3_commit_hook(db, &ChangeTracker::onCommit, this);
        sqlite3_rollback_hook(db, &ChangeTracker::onRollback, this);
        sqlite3_trace_v2(db, SQLITE_TRACE_STMT, &ChangeTracker::onStatement, this);
    }

    // The committed sets since the last call, oldest first. Called between
    // jobs, when no transaction is open.
    std::vector<QSet<QString>> takeCommitted() {
        confirm();
        pending_.clear();
        lastTable_.clear();
        return std::exchange(committed_, {});
    }
    // The rows of the same commits, one entry per set of takeCommitted().
    std::vector<RowChangesPtr> takeCommittedRows() { return rows_.take(); }

private:
    void confirm() {
        rows_.confirm();
        if (!candidate_)
            return;
        if (!candidate_->isEmpty())
            committed_.push_back(std::move(*candidate_));
        candidate_.reset();
    }

    static void onUpdate(void* self, int op, const char*, const char* table, sqlite3_int64 rowid) {
        auto* tracker = static_cast<ChangeTracker*>(self);
        tracker->rows_.record(op, table, rowid);
        // Rows of one table usually come in runs; skip the set for repeats.
        if (tracker->lastTable_ != table) {
            tracker->lastTable_ = table;
            tracker->pending_.insert(QString::fromUtf8(table));
        }
    }
    static int onCommit(void* self) {
        auto* tracker = static_cast<ChangeTracker*>(self);
        tracker->confirm();
        tracker->rows_.commit();
        tracker->candidate_ = std::move(tracker->pending_);
        tracker->pending_ = {};
        tracker->lastTable_.clear();
        return 0;
    }
    static void onRollback(void* self) {
        auto* tracker = static_cast<ChangeTracker*>(self);
        tracker->rows_.rollback();
        tracker->candidate_.reset();
        tracker->pending_.clear();
        tracker->lastTable_.clear();
    }
    static int onStatement(unsigned, void* self, void*, void*) {
        static_cast<ChangeTracker*>(self)->confirm();
        return 0;
    }

    QSet<QString> pending_;
    std::string lastTable_;
    std::optional<QSet<QString>> candidate_;
    std::vector<QSet<QString>> committed_;
    RowChangeLog rows_;
};

void rollbackLeftOpen(Connection& connection, const char* what) {
    if (!connection.inTransaction())
        return;
    connectionPoolLog().warning(
        QStringLiteral("A %1 body left a transaction open; rolled back").arg(QLatin1String(what)));
    sqlite3_exec(connection.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

}  // namespace

struct ConnectionPool::Workers {
    ConnectionPool* pool = nullptr;
    OpenOptions writerOptions;
    OpenOptions readerOptions;
    int maxReaders = 5;

    mutable std::mutex mutex;
    std::condition_variable writerWake;
    std::condition_variable readerWake;
    std::deque<std::pair<detail::JobKind, detail::JobPtr>> writes;
    std::deque<detail::JobPtr> reads;
    bool stopping = false;
    int idleReaders = 0;
    int openReaders = 0;
    int running = 0;  // threads started and not yet ended
    int readersRunning = 0;
    std::condition_variable readersGone;
    std::thread writer;
    std::vector<std::thread> readerThreads;

    // Hand-over to the pool's thread. Completions queue here under a mutex
    // and one queued call drains them in order; the mutex (not Qt's event
    // queue) is what orders a worker's writes before the pool thread's reads,
    // visibly so to ThreadSanitizer, and a busy pool posts one event for many
    // completions.
    std::mutex mailMutex;
    std::vector<std::function<void()>> mail;
    bool nudged = false;

    void deliver(std::function<void()> fn) {
        {
            std::lock_guard lock(mailMutex);
            mail.push_back(std::move(fn));
            if (nudged)
                return;
            nudged = true;
        }
        QMetaObject::invokeMethod(
            pool, [this] { drainMail(); }, Qt::QueuedConnection);
    }

    void drainMail() {
        std::vector<std::function<void()>> batch;
        {
            std::lock_guard lock(mailMutex);
            batch.swap(mail);
            nudged = false;
        }
        for (auto& fn : batch)
            fn();
    }

    void finish(detail::Job& job) { deliver(job.resumer()); }

    void startWriter() {
        std::lock_guard lock(mutex);
        ++running;
        writer = std::thread([this] { writerLoop(); });
    }

    // Both give the job back when the pool is closing.
    detail::JobPtr submitRead(detail::JobPtr job) {
        std::lock_guard lock(mutex);
        if (stopping)
            return job;
        reads.push_back(std::move(job));
        if (static_cast<int>(reads.size()) > idleReaders &&
            static_cast<int>(readerThreads.size()) < maxReaders) {
            ++running;
            ++readersRunning;
            readerThreads.emplace_back([this] { readerLoop(); });
        } else {
            readerWake.notify_one();
        }
        return nullptr;
    }

    detail::JobPtr submitWrite(detail::JobKind kind, detail::JobPtr job) {
        std::lock_guard lock(mutex);
        if (stopping)
            return job;
        writes.emplace_back(kind, std::move(job));
        writerWake.notify_one();
        return nullptr;
    }

    // Returns true when no thread is left, i.e. nobody will report the end.
    bool stop() {
        std::lock_guard lock(mutex);
        stopping = true;
        writerWake.notify_all();
        readerWake.notify_all();
        return running == 0;
    }

    void join() {
        if (writer.joinable())
            writer.join();
        for (auto& thread : readerThreads) {
            if (thread.joinable())
                thread.join();
        }
    }

    void threadEnded() {
        bool last = false;
        {
            std::lock_guard lock(mutex);
            last = --running == 0 && stopping;
        }
        if (last)
            deliver([p = pool] { emit p->closed(); });
    }

    // Listeners hear of the commits first, then the writer's awaiter resumes.
    void finishWrite(detail::Job& job, std::vector<QSet<QString>> changes,
                     std::vector<RowChangesPtr> rows) {
        if (changes.empty()) {
            finish(job);
            return;
        }
        deliver([p = pool, changes = std::move(changes), rows = std::move(rows),
                 resume = job.resumer()] {
            for (std::size_t i = 0; i < changes.size(); ++i) {
                if (i < rows.size())
                    emit p->rowsChanged(rows[i]);
                emit p->tablesChanged(changes[i]);
            }
            resume();
        });
    }

    void writerLoop() {
        std::optional<Connection> connection;
        ChangeTracker tracker;
        for (;;) {
            detail::JobKind kind;
            detail::JobPtr job;
            {
                std::unique_lock lock(mutex);
                writerWake.wait(lock, [&] { return !writes.empty() || stopping; });
                if (writes.empty())
                    break;
                kind = writes.front().first;
                job = std::move(writes.front().second);
                writes.pop_front();
            }
            if (kind == detail::JobKind::Open) {
                try {
                    // A damaged log is copied and read before the open can
                    // replay part of it and a later write or close overwrite
                    // the rest; unless the owner accepted that loss, the file
                    // is not opened at all.
                    WalGuard walGuard(writerOptions.path);
                    if (const auto kept = walGuard.settle(); kept && !walGuard.accepted()) {
                        throw DamagedLogError(writerOptions.path, *kept,
                                              walGuard.findings().describe(),
                                              walGuard.findings().brokenCommit);
                    }
                    connection.emplace(Connection::open(writerOptions));
                    tracker.install(connection->handle());
                    job->run(*connection);
                } catch (...) {
                    job->fail(std::current_exception());
                }
                finish(*job);
                continue;
            }
            if (!connection) {
                job->fail(std::make_exception_ptr(DatabaseError(
                    SQLITE_MISUSE, QStringLiteral("the write connection is not open"))));
                finish(*job);
                continue;
            }
            t_writerOf = pool;
            if (kind == detail::JobKind::Write) {
                try {
                    Transaction transaction(*connection);
                    if (job->run(*connection))
                        transaction.commit();
                } catch (...) {
                    job->fail(std::current_exception());
                }
            } else {
                job->run(*connection);
                rollbackLeftOpen(*connection, "writeRaw");
            }
            t_writerOf = nullptr;
            auto tables = tracker.takeCommitted();
            finishWrite(*job, std::move(tables), tracker.takeCommittedRows());
            job.reset();
        }
        // The writer closes last: the last connection to close checkpoints the
        // WAL into the file and removes it, which a read-only one cannot do.
        {
            std::unique_lock lock(mutex);
            readersGone.wait(lock, [&] { return readersRunning == 0; });
        }
        connection.reset();
        threadEnded();
    }

    void markIdle() {
        std::lock_guard lock(mutex);
        ++idleReaders;
    }

    void readerLoop() {
        std::optional<Connection> connection;
        {
            std::lock_guard lock(mutex);
            ++idleReaders;
        }
        for (;;) {
            detail::JobPtr job;
            {
                std::unique_lock lock(mutex);
                readerWake.wait(lock, [&] { return !reads.empty() || stopping; });
                --idleReaders;
                if (reads.empty())
                    break;
                job = std::move(reads.front());
                reads.pop_front();
            }
            if (!connection) {
                try {
                    connection.emplace(Connection::open(readerOptions));
                    std::lock_guard lock(mutex);
                    ++openReaders;
                } catch (...) {
                    // This reader tries again on its next job.
                    job->fail(std::current_exception());
                    markIdle();
                    finish(*job);
                    continue;
                }
            }
            job->run(*connection);
            // A read transaction left open would pin the WAL and hide later
            // commits from this reader.
            rollbackLeftOpen(*connection, "read");
            // Idle before the awaiter hears of the result: a read it sends
            // next finds this reader rather than opening another (each open
            // costs a key derivation).
            markIdle();
            finish(*job);
            job.reset();
        }
        connection.reset();
        {
            std::lock_guard lock(mutex);
            --readersRunning;
        }
        readersGone.notify_all();
        threadEnded();
    }
};

ConnectionPool::ConnectionPool(PoolOptions options)
    : m_options(std::move(options)), m_workers(std::make_unique<Workers>()) {
    m_workers->pool = this;
    m_workers->maxReaders = std::clamp(m_options.readers, 1, 5);
    m_workers->writerOptions = OpenOptions{m_options.path, m_options.key, true, false};
    m_workers->readerOptions = OpenOptions{m_options.path, m_options.key, false, true};
}

ConnectionPool::~ConnectionPool() {
    // Closing by destruction blocks until queued work is done; awaiters that
    // are still suspended are never resumed, so close() first.
    m_workers->stop();
    m_workers->join();
}

QCoro::Task<std::shared_ptr<ConnectionPool>> ConnectionPool::open(PoolOptions options) {
    std::shared_ptr<ConnectionPool> pool(new ConnectionPool(std::move(options)));
    pool->m_workers->startWriter();
    co_await pool->runJob<void>(detail::JobKind::Open, [](Connection&) {});
    co_return pool;
}

QCoro::Task<> ConnectionPool::close() {
    if (m_closed)
        co_return;
    if (!m_closing) {
        m_closing = true;
        if (m_workers->stop()) {
            QMetaObject::invokeMethod(
                this, [this] { emit closed(); }, Qt::QueuedConnection);
        }
        connect(this, &ConnectionPool::closed, this, [this] {
            m_workers->join();
            m_closed = true;
        });
    }
    co_await qCoro(this, &ConnectionPool::closed);
}

bool ConnectionPool::isClosed() const {
    return m_closed;
}

int ConnectionPool::openReaderCount() const {
    std::lock_guard lock(m_workers->mutex);
    return m_workers->openReaders;
}

int ConnectionPool::readerLimit() const {
    return m_workers->maxReaders;
}

bool ConnectionPool::isWriterThread() const {
    return t_writerOf == this;
}

bool ConnectionPool::inWriteBody() {
    return t_writerOf != nullptr;
}

void ConnectionPool::refuseNestedWrite() const {
    if (t_writerOf == this) {
        throw NestedWriteError(
            SQLITE_MISUSE, QStringLiteral("write() called inside a write on the same pool; use the "
                                          "connection the body was given"));
    }
}

void ConnectionPool::submit(detail::JobKind kind, detail::JobPtr job) {
    // May be called from any thread (a body can queue more work), hence the
    // check under the workers' lock rather than on m_closing.
    detail::JobPtr refused = kind == detail::JobKind::Read
                                 ? m_workers->submitRead(std::move(job))
                                 : m_workers->submitWrite(kind, std::move(job));
    if (!refused)
        return;
    refused->fail(std::make_exception_ptr(
        PoolClosedError(SQLITE_MISUSE, QStringLiteral("the connection pool of ") + m_options.path +
                                           QStringLiteral(" is closed"))));
    m_workers->finish(*refused);
}

}  // namespace velora::db
