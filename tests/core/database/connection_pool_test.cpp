/*
 * Drives a ConnectionPool from the test thread: each callable handed to read, write or writeRaw
 * runs on a pool connection, and wait() turns the returned task into its value or rethrows its
 * exception. Writes share one writer and run in call order, while reads spread over reader
 * connections that open on demand. The tests judge the pool from outside, by results, the reader
 * count and the tablesChanged signal. The fixture opens one pool before a test and closes
 * whichever pool it still holds afterwards.
 */
#include "core/database/connection_pool.h"
#include "db_fixture.h"

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>
#include <sqlcipher/sqlite3.h>
#include <QSignalSpy>
#include <QThread>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <vector>

namespace velora::db {
namespace {

using testing::DbFixture;
using testing::wait;
using namespace std::chrono_literals;

// SQLite cannot bind a table name as a parameter, so it is pasted into the text and must be a
// plain literal from a test. count(*) yields one integer row even for an empty table, which is why
// the result is unpacked unchecked.
std::int64_t countOf(Connection& c, const char* table) {
    return std::get<std::int64_t>(*c.queryValue(std::string("SELECT count(*) FROM ") + table));
}

class PoolTest : public DbFixture {
protected:
    void SetUp() override {
        DbFixture::SetUp();
        // Most cases run unencrypted: the options are the same and each keyed
        // connection costs a key derivation.
        pool = openPool(std::nullopt);
        // Waiting here commits the three tables before a test body starts, so readers, which use
        // other connections, can see them.
        wait(pool->write([](Connection& c) {
            c.exec("CREATE TABLE a(x); CREATE TABLE b(x); CREATE TABLE c(x)");
        }));
    }
    void TearDown() override {
        // The pointer is null when a test has reset the pool and not opened another.
        if (pool)
            closePool(pool);
    }

    // Goes through a reader, so it sees committed rows only. It also opens the first reader if
    // there is none, which matters to tests that check openReaderCount().
    std::int64_t count(const char* table) {
        return wait(pool->read([table](Connection& c) { return countOf(c, table); }));
    }

    std::shared_ptr<ConnectionPool> pool;
};

TEST_F(PoolTest, EncryptedPoolWorksAndRefusesAWrongKey) {
    closePool(pool);
    // The quote in the key would end a SQL literal if the key were pasted in unescaped.
    pool = openPool(QStringLiteral("k'ey"), QStringLiteral("enc.db"));
    EXPECT_TRUE(pool->isEncrypted());
    wait(pool->write([](Connection& c) { c.exec("CREATE TABLE t(x); INSERT INTO t VALUES (1)"); }));
    EXPECT_EQ(wait(pool->read([](Connection& c) { return countOf(c, "t"); })), 1);
    closePool(pool);
    pool.reset();

    // Taken after the close, because closing a WAL database can still move pages into the main
    // file.
    const QByteArray before = bytesOf(path(QStringLiteral("enc.db")));
    EXPECT_THROW(openPool(QStringLiteral("key"), QStringLiteral("enc.db")), WrongKeyError);
    EXPECT_EQ(bytesOf(path(QStringLiteral("enc.db"))), before);
}

TEST_F(PoolTest, ResultsAndFailuresReachTheAwaiterOnThePoolThread) {
    QThread* bodyThread = nullptr;
    // The lambda captures nothing on purpose. A coroutine frame keeps its own copy of the
    // parameters, but captures live in the closure, a temporary that is gone after this statement
    // while the task is still to be awaited.
    auto task = [](std::shared_ptr<ConnectionPool> p, QThread** body) -> QCoro::Task<QThread*> {
        const auto value = co_await p->read([body](Connection& c) {
            *body = QThread::currentThread();
            return c.queryValue("SELECT 'v'");
        });
        EXPECT_EQ(value, SqlValue(QStringLiteral("v")));
        co_return QThread::currentThread();
    }(pool, &bodyThread);
    EXPECT_EQ(wait(std::move(task)), QThread::currentThread());
    EXPECT_NE(bodyThread, QThread::currentThread());

    struct Refused : std::runtime_error {
        using std::runtime_error::runtime_error;
    };
    // An exception type the pool knows nothing of must arrive as itself, not wrapped in a
    // DatabaseError.
    EXPECT_THROW(wait(pool->write([](Connection&) -> int { throw Refused("no"); })), Refused);
    try {
        wait(pool->read([](Connection& c) { c.exec("SELECT * FROM missing"); }));
        FAIL();
    } catch (const DatabaseError& error) {
        EXPECT_EQ(error.code(), SQLITE_ERROR);
    }
    // Readers are read-only: writes go through write().
    try {
        wait(pool->read([](Connection& c) { c.exec("INSERT INTO a VALUES (1)"); }));
        FAIL();
    } catch (const DatabaseError& error) {
        EXPECT_EQ(error.code(), SQLITE_READONLY);
    }
}

TEST_F(PoolTest, ReadersOpenOnFirstNeed) {
    // SetUp has already run a write, so zero here also shows that the writer is not counted as a
    // reader.
    EXPECT_EQ(pool->openReaderCount(), 0);
    EXPECT_EQ(count("a"), 0);
    EXPECT_EQ(count("a"), 0);
    EXPECT_EQ(pool->openReaderCount(), 1);  // the idle reader was reused
}

// A reader counts itself idle before its awaiter resumes, so a read sent right
// after another never opens a second reader (each keyed open costs a key
// derivation). The race shows within a few hundred reads when it is there.
TEST_F(PoolTest, AReadAwaitedAfterAnotherReusesTheReader) {
    auto reads = [](std::shared_ptr<ConnectionPool> p) -> QCoro::Task<> {
        for (int i = 0; i < 500; ++i) {
            auto reading = p->read([](Connection& c) { return countOf(c, "a"); });
            co_await std::move(reading);
        }
    }(pool);
    wait(std::move(reads));
    EXPECT_EQ(pool->openReaderCount(), 1);
}

TEST_F(PoolTest, DropTableThroughAWriteDropsIt) {
    wait(pool->write([](Connection& c) { c.exec("INSERT INTO a VALUES (1); DROP TABLE a"); }));
    // queryValue gives an empty optional when there is no row, so the constant 1 is enough to tell
    // present from absent.
    const auto exists = [](Connection& c) {
        return c.queryValue("SELECT 1 FROM sqlite_master WHERE name = 'a'").has_value();
    };
    EXPECT_FALSE(wait(pool->read(exists)));
    // A DELETE without WHERE still goes row by row, so its change is announced.
    QSignalSpy changed(pool.get(), &ConnectionPool::tablesChanged);
    wait(pool->write([](Connection& c) { c.exec("INSERT INTO b VALUES (1); DELETE FROM b"); }));
    // The table ends as empty as it began and is still announced: touched rows count, not the net
    // difference.
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed[0][0].value<QSet<QString>>(), QSet<QString>{QStringLiteral("b")});
}

TEST_F(PoolTest, ReadsRunInParallelWhileAWriteIsOpen) {
    std::promise<void> writeStarted;
    std::promise<void> releaseWrite;
    // The body refers to promises on this stack, so the write must be awaited before the test
    // returns.
    auto write = pool->write([&](Connection& c) {
        c.exec("INSERT INTO a VALUES (1)");
        writeStarted.set_value();
        releaseWrite.get_future().wait();
    });
    // The task has not been awaited yet, so the body has to start from the call alone. Without
    // this wait the reads could run before the insert, and seeing 0 rows would prove nothing.
    writeStarted.get_future().wait();

    // Three reads that only finish once all three are running at once.
    std::mutex mutex;
    std::condition_variable cv;
    int inside = 0;
    // The first two bodies sleep at inside 1 and 2; the third makes it 3 and wakes them. The count
    // never goes down, so the condition stays true for late wakers. If reads ran one by one, the
    // time limit would give met = false instead of a hang.
    auto meet = [&](Connection& c) {
        std::unique_lock lock(mutex);
        ++inside;
        cv.notify_all();
        const bool met = cv.wait_for(lock, 10s, [&] { return inside == 3; });
        return std::pair(met, countOf(c, "a"));
    };
    std::vector<QCoro::Task<std::pair<bool, std::int64_t>>> reads;
    for (int i = 0; i < 3; ++i)
        reads.push_back(pool->read(meet));
    for (auto& read : reads) {
        const auto [met, seen] = wait(std::move(read));
        EXPECT_TRUE(met);
        EXPECT_EQ(seen, 0);  // the open write is not visible
    }
    releaseWrite.set_value();
    wait(std::move(write));
    EXPECT_EQ(count("a"), 1);
    // One reader for each of the three bodies held together; the count just above reused an idle
    // one.
    EXPECT_EQ(pool->openReaderCount(), 3);
}

TEST_F(PoolTest, WritesRunInCallOrder) {
    constexpr int kWrites = 60;
    std::vector<QCoro::Task<std::int64_t>> writes;
    for (int i = 0; i < kWrites; ++i) {
        // i is captured by value because the loop moves on before the body runs.
        writes.push_back(pool->write([i](Connection& c) {
            c.exec("INSERT INTO a VALUES (?)", {std::int64_t{i}});
            return c.lastInsertRowId();
        }));
    }
    // Awaiting in order proves nothing about execution order, but the row ids do: in a new table
    // they start at 1, so write 0 must get 1 and write 59 must get 60.
    for (int i = 0; i < kWrites; ++i)
        EXPECT_EQ(wait(std::move(writes[i])), i + 1);
    const auto order = wait(pool->read([](Connection& c) {
        std::vector<std::int64_t> xs;
        Statement s = c.prepare("SELECT x FROM a ORDER BY rowid");
        while (s.step())
            xs.push_back(s.columnInt(0));
        return xs;
    }));
    ASSERT_EQ(order.size(), std::size_t{kWrites});
    for (int i = 0; i < kWrites; ++i)
        EXPECT_EQ(order[i], i);
}

TEST_F(PoolTest, CommitAnnouncesExactlyTheTouchedTablesOnce) {
    // Gives the later DELETE rows to touch, and is done before the spy exists so that its own
    // signal is not counted.
    wait(pool->write([](Connection& c) { c.exec("INSERT INTO c VALUES (1), (2)"); }));
    QSignalSpy spy(pool.get(), &ConnectionPool::tablesChanged);
    wait(pool->write([](Connection& c) {
        c.exec("INSERT INTO a VALUES (1), (2), (3)");
        c.exec("UPDATE b SET x = 1");  // no rows: b is not touched
        c.exec("DELETE FROM c");       // whole-table delete, which SQLite would otherwise truncate
        c.exec("INSERT INTO a VALUES (4)");
    }));
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).value<QSet<QString>>(), (QSet<QString>{"a", "c"}));
    EXPECT_EQ(count("c"), 0);

    // A transaction that changes nothing announces nothing.
    wait(pool->write([](Connection& c) { (void)countOf(c, "a"); }));
    EXPECT_EQ(spy.count(), 1);
}

TEST_F(PoolTest, RollbackLeavesNothingAndAnnouncesNothing) {
    QSignalSpy spy(pool.get(), &ConnectionPool::tablesChanged);
    // The first two inserts succeed; the third names a table that does not exist, and its failure
    // must undo both.
    EXPECT_THROW(wait(pool->write([](Connection& c) {
                     c.exec("INSERT INTO a VALUES (1)");
                     c.exec("INSERT INTO b VALUES (1)");
                     c.exec("INSERT INTO nowhere VALUES (1)");
                 })),
                 DatabaseError);
    EXPECT_EQ(count("a"), 0);
    EXPECT_EQ(count("b"), 0);
    // Delivers any signal still queued to this thread, so that a count of zero means none was
    // sent.
    QCoreApplication::processEvents();
    EXPECT_EQ(spy.count(), 0);
    // The writer is usable again.
    wait(pool->write([](Connection& c) { c.exec("INSERT INTO b VALUES (1)"); }));
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).value<QSet<QString>>(), QSet<QString>{"b"});
}

TEST_F(PoolTest, WriteRawAnnouncesEachCommitAndNoRollback) {
    QSignalSpy spy(pool.get(), &ConnectionPool::tablesChanged);
    wait(pool->writeRaw([](Connection& c) {
        c.exec("BEGIN; INSERT INTO a VALUES (1); COMMIT");
        c.exec("BEGIN; INSERT INTO b VALUES (1); ROLLBACK");
        c.exec("BEGIN; INSERT INTO c VALUES (1); COMMIT");
        c.exec("INSERT INTO b VALUES (2)");         // autocommit: its own transaction
        c.exec("BEGIN; INSERT INTO a VALUES (2)");  // left open: rolled back by the pool
    }));
    // The commits of a and c and the autocommitted b make three signals, in that order. The rolled
    // back b and the unfinished a add none.
    ASSERT_EQ(spy.count(), 3);
    EXPECT_EQ(spy.at(0).at(0).value<QSet<QString>>(), QSet<QString>{"a"});
    EXPECT_EQ(spy.at(1).at(0).value<QSet<QString>>(), QSet<QString>{"c"});
    EXPECT_EQ(spy.at(2).at(0).value<QSet<QString>>(), QSet<QString>{"b"});
    EXPECT_EQ(count("a"), 1);
    EXPECT_EQ(count("b"), 1);
}

TEST_F(PoolTest, NestedWriteFailsAtOnceInsteadOfDeadlocking) {
    bool sawWriter = false;
    bool outside = ConnectionPool::inWriteBody();
    // inner is never awaited, so the error comes from the call itself. It then leaves the outer
    // body, which rolls back the insert, hence the count of 0 below.
    EXPECT_THROW(wait(pool->write([&](Connection& c) {
                     sawWriter = pool->isWriterThread() && ConnectionPool::inWriteBody();
                     c.exec("INSERT INTO a VALUES (1)");
                     auto inner = pool->write([](Connection&) {});
                 })),
                 NestedWriteError);
    EXPECT_FALSE(outside);
    EXPECT_TRUE(sawWriter);
    EXPECT_FALSE(pool->isWriterThread());
    EXPECT_EQ(count("a"), 0);
    // The body's own connection cannot start a second transaction either.
    EXPECT_THROW(wait(pool->write([](Connection& c) { c.exec("BEGIN IMMEDIATE"); })),
                 DatabaseError);
}

TEST_F(PoolTest, CloseWaitsForQueuedWorkThenRefusesMore) {
    std::vector<QCoro::Task<>> writes;
    for (int i = 0; i < 5; ++i) {
        writes.push_back(pool->write([](Connection& c) { c.exec("INSERT INTO a VALUES (1)"); }));
    }
    auto read = pool->read([](Connection& c) { return countOf(c, "b"); });
    // Called while six tasks are still unawaited. New work is refused from this call on, not from
    // the moment the close completes.
    auto close = pool->close();
    EXPECT_THROW(wait(pool->read([](Connection&) {})), PoolClosedError);
    wait(std::move(close));
    EXPECT_TRUE(pool->isClosed());
    for (auto& w : writes)
        EXPECT_NO_THROW(wait(std::move(w)));
    EXPECT_EQ(wait(std::move(read)), 0);
    EXPECT_THROW(wait(pool->write([](Connection&) {})), PoolClosedError);
    wait(pool->close());  // again: nothing to do

    // Every connection is closed: the file can be reopened and holds the rows.
    pool = openPool(std::nullopt);
    EXPECT_EQ(count("a"), 5);
}

}  // namespace
}  // namespace velora::db
