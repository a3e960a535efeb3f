/*
 * Checks the facts that SupportLog::readFacts gathers from a database, returned as an ordered list
 * of label and text pairs. The fixture starts from a migrated database, writes rows through
 * transactions and awaits each read, so the tests compare settled values. Facts are addressed by
 * position: 0 divergence, 1 outbox, 2 quarantine, 3 pulled, 4 pushed, 5 wal copies. A bare pool
 * and a closed pool show that a failing fact carries the failure in its own text while the list
 * keeps its six entries.
 */
#include "core/database/synced_transaction.h"
#include "core/diagnostics/support_log.h"
#include "support/migrated_db.h"

#include <gtest/gtest.h>

namespace velora {
namespace {

using testing::await;

class SupportFactsTest : public testing::MigratedDbTest {
protected:
    SupportFacts facts() { return await(SupportLog::readFacts(m_pool)); }
    template <class F>
    void apply(F body) {
        await(db::applyTransaction(pool(), std::move(body)));
    }
    // One call is one transaction that adds `rows` rows under the same txn, with pk running from 0
    // to rows - 1. The outbox fact counts different txn ids apart from rows: ("t1", 3) and then
    // ("t2", 1) read as 2 transactions and 4 rows.
    void addOutbox(const QString& txn, int rows) {
        apply([=](db::Connection& c) {
            for (int i = 0; i < rows; ++i) {
                c.exec(
                    "INSERT INTO outbox (txn_id, table_name, op, pk) VALUES (?, 'products', "
                    "'insert', ?)",
                    {txn, QString::number(i)});
            }
        });
    }
};

TEST_F(SupportFactsTest, AFreshDatabase) {
    EXPECT_EQ(facts(), (SupportFacts{{"divergence", "never checked"},
                                     {"outbox", "0 transaction(s), 0 row(s) waiting"},
                                     {"quarantine", "0 open"},
                                     {"pulled", "never"},
                                     {"pushed", "never"},
                                     {"wal copies", "none"}}));
}

TEST_F(SupportFactsTest, StoredValuesAndCounts) {
    addOutbox("t1", 3);
    EXPECT_EQ(facts()[1].second, "1 transaction(s), 3 row(s) waiting");
    addOutbox("t2", 1);
    apply([](db::Connection& c) {
        c.exec("INSERT INTO device_state (id, value) VALUES ('sync_divergence', '{\"ok\":true}')");
        // An UPDATE and not an INSERT, so the row with id 1 has to be there already; without it
        // nothing would change and the fact would stay "never".
        c.exec("UPDATE sync_cursor SET pushed_at = '2026-03-01T08:00:00.000Z' WHERE id = 1");
        for (const char* id : {"f1", "f2"}) {
            c.exec("INSERT INTO sync_failures (id, created_at) VALUES (?, '2026-03-01')",
                   {QString(id)});
        }
        // A resolved row leaves the count: f1 and f2 were added, and f1 alone is still open.
        c.exec("UPDATE sync_failures SET resolved_at = '2026-03-02' WHERE id = 'f2'");
    });
    const SupportFacts read = facts();
    EXPECT_EQ(read[0].second, "{\"ok\":true}");
    EXPECT_EQ(read[1].second, "2 transaction(s), 4 row(s) waiting");
    EXPECT_EQ(read[2].second, "1 open");
    EXPECT_EQ(read[3].second, "never");  // no pull yet
    EXPECT_EQ(read[4].second, "2026-03-01T08:00:00.000Z");
}

// A file that never had the quarantine table: that one fact is unreadable,
// the others are read as usual.
TEST_F(SupportFactsTest, AFactThatCannotBeReadDoesNotSpoilTheOthers) {
    auto bare = testing::openPool(path("bare.db"));
    await(bare->writeRaw([](db::Connection& c) {
        c.exec("CREATE TABLE device_state (id TEXT PRIMARY KEY, value TEXT, updated_at TEXT)");
        c.exec("CREATE TABLE outbox (seq INTEGER PRIMARY KEY, txn_id TEXT)");
        c.exec("CREATE TABLE sync_cursor (id INTEGER PRIMARY KEY, pulled_at TEXT, pushed_at TEXT)");
        // Two rows under one txn_id, to be counted as one transaction and two rows.
        c.exec("INSERT INTO outbox (txn_id) VALUES ('t1'), ('t1')");
        c.exec("INSERT INTO sync_cursor (id, pushed_at) VALUES (1, '2026-03-01T08:00:00.000Z')");
    }));
    const SupportFacts read = await(SupportLog::readFacts(bare));
    await(bare->close());
    // Stops the test when entries are missing, since the indexing below would run past the end.
    ASSERT_EQ(read.size(), 6u);
    EXPECT_EQ(read[0].second, "never checked");
    EXPECT_EQ(read[1].second, "1 transaction(s), 2 row(s) waiting");
    EXPECT_TRUE(read[2].second.startsWith("unreadable (")) << read[2].second.toStdString();
    EXPECT_TRUE(read[2].second.contains("sync_failures")) << read[2].second.toStdString();
    EXPECT_EQ(read[3].second, "never");
    EXPECT_EQ(read[4].second, "2026-03-01T08:00:00.000Z");
}

TEST_F(SupportFactsTest, AClosedPoolMakesEveryFactUnreadable) {
    // With the pool closed before the read, readFacts still has to complete and return all six
    // labels.
    await(pool().close());
    const SupportFacts read = facts();
    ASSERT_EQ(read.size(), 6u);
    for (const auto& [label, value] : read) {
        EXPECT_TRUE(value.startsWith("unreadable (")) << label.toStdString();
    }
}

}  // namespace
}  // namespace velora
