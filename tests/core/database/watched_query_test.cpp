/*
 * Exercises queries that re-run after a commit touches a table they read and that hand changed
 * results to their listeners. The tests create a query through the pool, settle it, write through
 * the same pool, and then compare run count, latest value and deliveries. Runs and deliveries are
 * checked apart, because a re-run whose result equals the previous one is not delivered. Letting
 * go of the query object, rather than a separate stop call, is what ends the watching.
 */
#include "core/database/watched_query.h"
#include "core/database/connection_pool.h"
#include "db_fixture.h"

#include <gtest/gtest.h>
#include <QThread>

#include <future>
#include <vector>

namespace velora::db {
namespace {

using testing::DbFixture;
using testing::wait;

// The -1 marks a statement without a row. It cannot be mistaken for a count(*) result, which is a
// row holding zero or more.
std::int64_t firstInt(Statement& s) {
    return s.step() ? s.columnInt(0) : -1;
}

class WatchTest : public DbFixture {
protected:
    void SetUp() override {
        DbFixture::SetUp();
        pool = openPool(std::nullopt);
        // The view filters items on qty, so a query on stocked depends on items without naming it.
        write(
            "CREATE TABLE items(id INTEGER PRIMARY KEY, name TEXT, qty INTEGER);"
            "CREATE TABLE other(x);"
            "CREATE VIEW stocked AS SELECT id FROM items WHERE qty > 0");
    }
    void TearDown() override { closePool(pool); }

    void write(const char* sql) {
        // Only the pointer is captured. Waiting here keeps the caller's string alive until the
        // write has used it.
        wait(pool->write([sql](Connection& c) { c.exec(sql); }));
    }
    // Waits until none of `queries` has a run going or queued. Right after a
    // write has been awaited its announcement has been handled, so a query it
    // concerns is already pending.
    template <class... Q>
    static void settle(const Q&... queries) {
        // The fold asks for all the queries to be idle in the same poll, not one after another.
        testing::waitUntil([&] { return (!queries->isPending() && ...); });
    }

    std::shared_ptr<ConnectionPool> pool;
};

TEST_F(WatchTest, RunsAtOnceAndAgainOnlyForTablesItReads) {
    auto query = pool->watchScan<std::int64_t>("SELECT count(*) FROM items WHERE qty >= ?",
                                               {std::int64_t{1}}, firstInt);
    std::vector<std::int64_t> seen;
    QThread* listenerThread = nullptr;
    // The listener is added after the query was created and still gets the first result, which is
    // why seen holds a single 0 below.
    query->listen([&](const std::int64_t& v) {
        seen.push_back(v);
        listenerThread = QThread::currentThread();
    });
    settle(query);
    EXPECT_EQ(seen, std::vector<std::int64_t>{0});
    EXPECT_EQ(query->latest(), 0);
    EXPECT_EQ(query->tables(), QSet<QString>{"items"});
    // Results come back on the test's own thread, so the listener may touch these locals without a
    // lock.
    EXPECT_EQ(listenerThread, QThread::currentThread());
    EXPECT_EQ(query->runCount(), 1);

    write("INSERT INTO other VALUES (1)");
    EXPECT_FALSE(query->isPending());  // a table it does not read
    settle(query);
    EXPECT_EQ(query->runCount(), 1);

    // A quantity of 3 passes the bound minimum of 1, so the count goes from 0 to 1 and is
    // delivered.
    write("INSERT INTO items(name, qty) VALUES ('a', 3)");
    EXPECT_TRUE(query->isPending());
    settle(query);
    EXPECT_EQ(query->runCount(), 2);
    EXPECT_EQ(seen, (std::vector<std::int64_t>{0, 1}));

    // Re-run, same result: listeners hear nothing.
    write("UPDATE items SET name = 'b'");
    // The query does not select name, but dependencies are kept per table. The update therefore
    // costs a third run, whose count is still 1.
    settle(query);
    EXPECT_EQ(query->runCount(), 3);
    EXPECT_EQ(seen, (std::vector<std::int64_t>{0, 1}));

    // A rolled-back write does not re-run it.
    EXPECT_THROW(wait(pool->write([](Connection& c) {
                     // This row would have raised the count to 2. The throw after it undoes the
                     // insert, so there is no commit to announce.
                     c.exec("INSERT INTO items(name, qty) VALUES ('c', 1)");
                     throw std::runtime_error("undo");
                 })),
                 std::runtime_error);
    EXPECT_FALSE(query->isPending());
    EXPECT_EQ(query->runCount(), 3);
}

TEST_F(WatchTest, LearnsTablesThroughViewsAndJoins) {
    auto view = pool->watchScan<std::int64_t>("SELECT count(*) FROM stocked", {}, firstInt);
    auto join = pool->watchScan<std::int64_t>(
        "SELECT count(*) FROM items JOIN other ON other.x = items.id", {}, firstInt);
    settle(view, join);
    // The set holds the table beneath the view, since that is the name a write can be matched
    // against.
    EXPECT_EQ(view->tables(), QSet<QString>{"items"});
    EXPECT_EQ(join->tables(), (QSet<QString>{"items", "other"}));

    // The first row of the empty table gets id 1. With qty 1 it counts in the view, and the 1
    // written to other.x next matches it in the join, so both counts end at 1.
    write("INSERT INTO items(name, qty) VALUES ('a', 1)");
    write("INSERT INTO other VALUES (1)");
    settle(view, join);
    EXPECT_EQ(view->latest(), 1);
    EXPECT_EQ(join->latest(), 1);
}

TEST_F(WatchTest, BurstOfCommitsCostsOneRerun) {
    auto query = pool->watchScan<std::int64_t>("SELECT count(*) FROM items", {}, firstInt);
    settle(query);
    ASSERT_EQ(query->runCount(), 1);

    // Ten commits whose announcements are all queued before the pool's thread
    // sees the first of them.
    std::vector<QCoro::Task<>> writes;
    for (int i = 0; i < 10; ++i) {
        writes.push_back(
            pool->write([](Connection& c) { c.exec("INSERT INTO items(qty) VALUES (1)"); }));
    }
    std::promise<void> drained;
    // Queued behind the ten inserts, this write signals once they are through.
    auto marker = pool->writeRaw([&](Connection&) { drained.set_value(); });
    // A plain future wait blocks this thread without handling its events, so the announcements
    // pile up. Awaiting the writes one at a time from the start would let re-runs slip in between.
    drained.get_future().wait();
    for (auto& w : writes)
        wait(std::move(w));
    wait(std::move(marker));
    settle(query);
    // One first run plus one for the whole burst makes 2, and that second run already sees all ten
    // rows.
    EXPECT_EQ(query->runCount(), 2);
    EXPECT_EQ(query->latest(), 10);
}

TEST_F(WatchTest, ResultsWithoutEqualityAlwaysDeliver) {
    // Without operator== two results cannot be compared, so a repeated value cannot be held back.
    struct Opaque {
        std::int64_t n;
    };
    auto query = pool->watchScan<Opaque>("SELECT count(*) FROM items", {},
                                         [](Statement& s) { return Opaque{firstInt(s)}; });
    int calls = 0;
    query->listen([&](const Opaque&) { ++calls; });
    settle(query);
    write("UPDATE items SET qty = 1");  // no rows: nothing announced
    EXPECT_FALSE(query->isPending());
    write("INSERT INTO items(qty) VALUES (1)");
    settle(query);
    write("UPDATE items SET qty = 2");
    settle(query);
    // The three deliveries are the first run, the insert and the last update. That update leaves
    // the count at 1 and is delivered all the same.
    EXPECT_EQ(calls, 3);

    // Rows with == compare whole lists.
    struct Row {
        QString name;
        // This makes std::vector<Row> comparable too, which is what lets an unchanged list be
        // recognised.
        bool operator==(const Row&) const = default;
    };
    auto rows = pool->watchScan<std::vector<Row>>("SELECT name FROM items ORDER BY id", {},
                                                  [](Statement& s) {
                                                      std::vector<Row> out;
                                                      while (s.step())
                                                          out.push_back({s.columnText(0)});
                                                      return out;
                                                  });
    int rowCalls = 0;
    rows->listen([&](const std::vector<Row>&) { ++rowCalls; });
    settle(rows, query);
    // The table is read by the query but qty is not selected, so the list is rebuilt, found equal
    // and kept quiet: two runs, one call.
    write("UPDATE items SET qty = 3");
    settle(rows, query);
    EXPECT_EQ(rowCalls, 1);
    EXPECT_EQ(rows->runCount(), 2);
}

TEST_F(WatchTest, StopsWithItsLastOwnerAndReportsFailures) {
    auto query = pool->watchScan<std::int64_t>("SELECT count(*) FROM items", {}, firstInt);
    // The listener shares ownership of the counter, so it can still be read after the query is
    // gone.
    auto seen = std::make_shared<int>(0);
    query->listen([seen](const std::int64_t&) { ++*seen; });
    query.reset();  // while its first run is in flight
    write("INSERT INTO items(qty) VALUES (1)");
    // These awaited reads give a late result of the dropped run time to arrive before the counter
    // is checked.
    for (int i = 0; i < 3; ++i)
        wait(pool->read([](Connection&) {}));
    EXPECT_EQ(*seen, 0);

    // The missing table shows up when the query runs, so creating it does not throw and the error
    // goes to the second callback.
    auto broken = pool->watchScan<std::int64_t>("SELECT count(*) FROM missing", {}, firstInt);
    int errors = 0;
    broken->listen([](const std::int64_t&) {},
                   [&](std::exception_ptr e) {
                       ++errors;
                       EXPECT_THROW(std::rethrow_exception(e), DatabaseError);
                   });
    settle(broken);
    EXPECT_EQ(errors, 1);
    EXPECT_FALSE(broken->latest().has_value());

    // A listener that leaves during delivery is not called again.
    auto counted = pool->watchScan<std::int64_t>("SELECT count(*) FROM items", {}, firstInt);
    int once = 0;
    int token = 0;
    // The token is captured by reference because listen() returns it only after the lambda exists.
    // Capturing counted by reference keeps the listener from owning the query it belongs to.
    token = counted->listen([&](const std::int64_t&) {
        ++once;
        counted->unlisten(token);
    });
    settle(counted);
    write("INSERT INTO items(qty) VALUES (1)");
    settle(counted);
    EXPECT_EQ(once, 1);
    // One row was written earlier in this test and one just now. The query goes on updating
    // latest() after its listener has left.
    EXPECT_EQ(counted->latest(), 2);
}

}  // namespace
}  // namespace velora::db
