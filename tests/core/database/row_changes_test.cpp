// The row-level change feed of the write connection.

#include "core/database/connection_pool.h"
#include "db_fixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace velora::db {
namespace {

using testing::wait;

// Records what the pool's rowsChanged signal delivers; m_seen gets one element per signal, in
// order of arrival.
class RowChangesTest : public testing::DbFixture {
protected:
    void SetUp() override {
        DbFixture::SetUp();
        m_pool = openPool(std::nullopt);
        wait(m_pool->write([](Connection& c) {
            c.exec("CREATE TABLE a (x INTEGER); CREATE TABLE b (y INTEGER)");
            // Explicit rowids, because the feed names rows by rowid and the tests compare those
            // numbers.
            c.exec("INSERT INTO a (rowid, x) VALUES (1, 1), (2, 2), (3, 3)");
        }));
        // Connected after the set-up write, so the tables and rows made there do not appear in
        // m_seen and the tests can count from zero.
        QObject::connect(m_pool.get(), &ConnectionPool::rowsChanged, m_pool.get(),
                         [this](const RowChangesPtr& rows) { m_seen.push_back(rows); });
    }
    void TearDown() override { closePool(m_pool); }

    std::shared_ptr<ConnectionPool> m_pool;
    std::vector<RowChangesPtr> m_seen;
};

TEST_F(RowChangesTest, EachCommitNamesItsRows) {
    // Four statements in one transaction must arrive as one announcement that covers both tables,
    // not as four.
    wait(m_pool->write([](Connection& c) {
        c.exec("INSERT INTO a (rowid, x) VALUES (10, 0)");
        c.exec("UPDATE a SET x = 5 WHERE rowid = 2");
        c.exec("DELETE FROM a WHERE rowid = 3");
        c.exec("INSERT INTO b (rowid, y) VALUES (7, 0)");
    }));
    // A rolled-back transaction announces nothing.
    EXPECT_THROW(wait(m_pool->write([](Connection& c) {
                     c.exec("INSERT INTO b (y) VALUES (1)");
                     throw std::runtime_error("no");
                 })),
                 std::runtime_error);
    // writeRaw leaves the transactions to the SQL itself: the first block commits and is
    // announced, the second rolls back and is not.
    wait(m_pool->writeRaw([](Connection& c) {
        c.exec("BEGIN; DELETE FROM b; COMMIT;");
        c.exec("BEGIN; INSERT INTO b (y) VALUES (1); ROLLBACK;");
    }));
    // One for the first write and one for the raw commit. ASSERT, since the lines below index
    // both.
    ASSERT_EQ(m_seen.size(), 2u);
    const auto* a = m_seen[0]->find(QStringLiteral("a"));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->inserted, std::vector<std::int64_t>{10});
    EXPECT_EQ(a->updated, std::vector<std::int64_t>{2});
    EXPECT_EQ(a->deleted, std::vector<std::int64_t>{3});
    EXPECT_EQ(m_seen[0]->find(QStringLiteral("b"))->inserted, std::vector<std::int64_t>{7});
    // A DELETE without WHERE still goes row by row.
    EXPECT_EQ(m_seen[1]->find(QStringLiteral("b"))->deleted, std::vector<std::int64_t>{7});
    // A table without changes has no entry at all, so find() gives null rather than an empty list;
    // callers must check before using it.
    EXPECT_EQ(m_seen[1]->find(QStringLiteral("a")), nullptr);
}

TEST_F(RowChangesTest, TooManyRowsCountAsTheWholeTable) {
    wait(m_pool->write([](Connection& c) {
        // The recursion counts from 1 to 10001, so a single commit inserts 10001 rows.
        c.exec(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10001) "
            "INSERT INTO b (y) SELECT i FROM n");
    }));
    ASSERT_EQ(m_seen.size(), 1u);
    const auto* b = m_seen[0]->find(QStringLiteral("b"));
    // Past the limit the row numbers are given up: `overflow` is set and size() is 0. A reader has
    // to look at `overflow` first, or it would take a fully changed table for an unchanged one.
    EXPECT_TRUE(b->overflow);
    EXPECT_EQ(b->size(), 0u);
}

}  // namespace
}  // namespace velora::db
