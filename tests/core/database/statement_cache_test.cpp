/*
 * Checks how a Connection reuses prepared statements with the same SQL text. A Statement goes back
 * to the cache when it is destroyed, so the inner scopes in these tests decide when a statement
 * becomes reusable. Reuse is observed by comparing raw handles, and eviction by counting cached
 * statements. The remaining tests check that caching does not disturb schema changes, errors,
 * scripts, table tracking or the lifetime of a statement.
 */
#include "core/database/connection.h"
#include "core/database/database_error.h"
#include "core/database/transaction.h"
#include "db_fixture.h"

#include <gtest/gtest.h>
#include <sqlcipher/sqlite3.h>

#include <optional>

namespace velora::db {
namespace {

using testing::DbFixture;

class StatementCacheTest : public DbFixture {
protected:
    void SetUp() override {
        DbFixture::SetUp();
        // Optional, so that a test can move the connection out and destroy what remains. Column x
        // has no declared type and stores integers and text as given.
        m_c.emplace(Connection::open({path(), std::nullopt, true, false}));
        c().exec("CREATE TABLE t(id INTEGER PRIMARY KEY, x)");
    }
    Connection& c() { return *m_c; }
    std::optional<Connection> m_c;
};

TEST_F(StatementCacheTest, ReusedStatementStartsOverWithNoValuesBound) {
    sqlite3_stmt* first = nullptr;
    {
        Statement s = c().prepare("SELECT ?1 IS NULL, (SELECT count(*) FROM t)");
        first = s.handle();
        s.bind(1, 5);
        ASSERT_TRUE(s.step());
        EXPECT_EQ(s.columnInt(0), 0);
        // Left mid-result: the cache must reset it.
    }
    c().exec("INSERT INTO t(x) VALUES (1)");
    Statement again = c().prepare("SELECT ?1 IS NULL, (SELECT count(*) FROM t)");
    // The same handle proves reuse; without it the two checks below would also pass on a freshly
    // compiled statement.
    EXPECT_EQ(again.handle(), first);
    ASSERT_TRUE(again.step());
    EXPECT_EQ(again.columnInt(0), 1);  // the 5 bound before is gone
    EXPECT_EQ(again.columnInt(1), 1);  // and it sees the new row
}

// While one holder is using a statement, a second prepare of the same text must not share it, or
// binding 2 would disturb the row selected by 1.
TEST_F(StatementCacheTest, SameTextHeldTwiceGetsTwoStatements) {
    const char* sql = "SELECT x FROM t WHERE id = ?";
    c().exec("INSERT INTO t(x) VALUES ('a'), ('b')");
    Statement a = c().prepare(sql);
    Statement b = c().prepare(sql);
    EXPECT_NE(a.handle(), b.handle());
    a.bind(1, 1);
    b.bind(1, 2);
    ASSERT_TRUE(a.step());
    ASSERT_TRUE(b.step());
    EXPECT_EQ(a.columnText(0), QStringLiteral("a"));
    EXPECT_EQ(b.columnText(0), QStringLiteral("b"));
}

TEST_F(StatementCacheTest, KeepsAtMostItsCapacityDroppingTheLeastRecentlyUsed) {
    c().setStatementCacheCapacity(2);
    const std::size_t base = c().cachedStatementCount();
    ASSERT_LE(base, 2u);
    sqlite3_stmt* kept = nullptr;
    // Each statement is destroyed at the end of its round and enters the cache, so the third text
    // pushes an older one out of the two places.
    for (const char* sql : {"SELECT 1", "SELECT 2", "SELECT 3"}) {
        Statement s = c().prepare(sql);
        if (std::string_view(sql) == "SELECT 3")
            kept = s.handle();
    }
    EXPECT_EQ(c().cachedStatementCount(), 2u);
    {
        Statement s = c().prepare("SELECT 3");
        EXPECT_EQ(s.handle(), kept);
    }
    // Capacity zero empties the cache at once and turns caching off, but statements still run.
    c().setStatementCacheCapacity(0);
    EXPECT_EQ(c().cachedStatementCount(), 0u);
    EXPECT_EQ(*c().queryValue("SELECT 4"), SqlValue{std::int64_t{4}});
    EXPECT_EQ(c().cachedStatementCount(), 0u);
}

TEST_F(StatementCacheTest, SchemaChangeEmptiesTheCache) {
    c().exec("INSERT INTO t(x) VALUES (1)");
    {
        Statement s = c().prepare("SELECT * FROM t");
        ASSERT_TRUE(s.step());
        EXPECT_EQ(s.columnCount(), 2);
    }
    ASSERT_GT(c().cachedStatementCount(), 0u);
    // A single statement, and a script.
    for (const char* ddl :
         {"ALTER TABLE t ADD COLUMN y DEFAULT 7", "CREATE TABLE u(a); CREATE INDEX u_a ON u(a)"}) {
        SCOPED_TRACE(ddl);
        (void)c().queryValue("SELECT count(*) FROM t");
        // Refilled in each round, since the previous DDL emptied the cache and a count of zero
        // would then prove nothing.
        ASSERT_GT(c().cachedStatementCount(), 0u);
        c().exec(ddl);
        EXPECT_EQ(c().cachedStatementCount(), 0u);
    }
    Statement s = c().prepare("SELECT * FROM t");
    ASSERT_TRUE(s.step());
    // A statement compiled before the ALTER would still know two columns. The existing row reads
    // the new column's default, 7.
    EXPECT_EQ(s.columnCount(), 3);
    EXPECT_EQ(s.columnInt("y"), 7);
}

TEST_F(StatementCacheTest, ExecThroughTheCacheKeepsErrorsAndScripts) {
    c().exec(
        "CREATE TRIGGER no_neg BEFORE INSERT ON t WHEN NEW.x < 0 "
        "BEGIN SELECT RAISE(ABORT, 'x must not be negative'); END");
    for (int round = 0; round < 2; ++round) {  // fresh, then from the cache
        try {
            c().exec("INSERT INTO t(x) VALUES (-1)");
            FAIL() << "inserted a negative x";
        } catch (const DatabaseError& error) {
            // The second round must report the same extended code and trigger message as the
            // first, so reuse may not lose error details.
            EXPECT_EQ(error.extendedCode(), SQLITE_CONSTRAINT_TRIGGER);
            EXPECT_TRUE(error.message().contains(QLatin1String("x must not be negative")));
        }
    }
    c().exec("  -- nothing to run\n ");
    c().exec("INSERT INTO t(x) VALUES (2); INSERT INTO t(x) VALUES (3);");
    c().exec("INSERT INTO t(x) VALUES (4);  ");
    // 2 + 3 + 4: both statements of the script ran, and the refused -1 left no row.
    EXPECT_EQ(*c().queryValue("SELECT sum(x) FROM t"), SqlValue{std::int64_t{9}});
    {
        // Leaves its scope without commit, so the 5 is rolled back; only the committed 6 raises
        // the sum from 9 to 15.
        Transaction tx(c());
        c().exec("INSERT INTO t(x) VALUES (5)");
    }
    {
        Transaction tx(c());
        c().exec("INSERT INTO t(x) VALUES (6)");
        tx.commit();
    }
    EXPECT_EQ(*c().queryValue("SELECT sum(x) FROM t"), SqlValue{std::int64_t{15}});
}

TEST_F(StatementCacheTest, TrackedPrepareLearnsTablesEvenWhenTheTextIsCached) {
    const char* sql = "SELECT count(*) FROM t";
    (void)c().queryValue(sql);
    QSet<QString> tables;
    Statement s = c().prepareTracked(sql, tables);
    // The set starts empty, so the name can only come from the tracked call, not from the query
    // that cached the text.
    EXPECT_EQ(tables, QSet<QString>{QStringLiteral("t")});
}

TEST_F(StatementCacheTest, StatementMayOutliveAMovedOrClosedConnection) {
    c().exec("INSERT INTO t(x) VALUES (1)");
    // Declared before the connection it is later used with, so it is destroyed last, after both
    // moves and the close.
    Statement held = c().prepare("SELECT x FROM t");
    Connection moved = std::move(*m_c);
    m_c.reset();
    ASSERT_TRUE(held.step());
    EXPECT_EQ(held.columnInt(0), 1);
    { Statement s = moved.prepare("SELECT 1"); }
    // Makes sure the connection closes with a statement in its cache as well as one still held
    // outside.
    EXPECT_GT(moved.cachedStatementCount(), 0u);
    { Connection gone = std::move(moved); }
    // The connection is gone; the statement it handed out is finalized
    // without touching freed memory (AddressSanitizer watches).
}

}  // namespace
}  // namespace velora::db
