/*
 * Tests the two wrappers through which synced tables are written. A synced transaction sets a
 * fresh transaction id in sync_context, runs the body and lets the triggers copy that id into the
 * outbox; an apply transaction switches the mode so that nothing is captured. Both pass the body's
 * result or exception to the caller and must leave the context idle whether they commit or roll
 * back. A plain pool write to a captured table is refused.
 */
#include "core/database/synced_transaction.h"
#include "core/database/database_error.h"
#include "core/database/device_state.h"
#include "core/database/outbox_stats.h"
#include "support/migrated_db.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <QRegularExpression>

namespace velora::db {
namespace {

using ::testing::HasSubstr;
using velora::testing::await;

// The id is the sole parameter, so tests can tell rows apart by their outbox key.
const char* const kInsertCategory =
    "INSERT INTO categories (id, pharmacy_id, name, created_at, updated_at) VALUES (?, 'ph', 'C', "
    "'t', 't')";

class SyncedTransactionTest : public velora::testing::MigratedDbTest {
protected:
    std::vector<std::pair<QString, QString>> outbox() {  // (txn_id, pk) in seq order
        return await(pool().read([](Connection& c) {
            std::vector<std::pair<QString, QString>> out;
            Statement s = c.prepare("SELECT txn_id, pk FROM outbox ORDER BY seq");
            while (s.step())
                out.emplace_back(s.columnText(0), s.columnText(1));
            return out;
        }));
    }
    // Checked after commits and after failures alike: an id or apply mode left standing would let
    // a later plain write through.
    void expectIdle() {
        EXPECT_EQ(count("SELECT count(*) FROM sync_context WHERE id = 1 AND txn_id IS NULL AND "
                        "mode = 'local'"),
                  1);
    }
};

// The 7 opening the third group is the UUID version, and 8, 9, a or b opening the fourth is the
// variant.
bool isUuidV7(const QString& id) {
    static const QRegularExpression pattern(
        "^[0-9a-f]{8}-[0-9a-f]{4}-7[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
    return pattern.match(id).hasMatch();
}

TEST_F(SyncedTransactionTest, WritesOfOneTransactionShareOneFreshV7Id) {
    // A body may take the transaction id as a second argument, and what it returns becomes the
    // result of the await.
    const QString seen = await(syncedTransaction(pool(), [](Connection& c, const QString& txnId) {
        for (const char* id : {"a", "b", "c"})
            c.exec(kInsertCategory, {QString::fromLatin1(id)});
        return txnId;
    }));
    await(syncedTransaction(pool(),
                            [](Connection& c) { c.exec(kInsertCategory, {QStringLiteral("d")}); }));

    const auto rows = outbox();
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0], std::make_pair(seen, QStringLiteral("a")));
    EXPECT_EQ(rows[1], std::make_pair(seen, QStringLiteral("b")));
    EXPECT_EQ(rows[2], std::make_pair(seen, QStringLiteral("c")));
    // The second call is a transaction of its own and must not reuse the first id.
    EXPECT_NE(rows[3].first, seen);
    EXPECT_TRUE(isUuidV7(seen)) << seen.toStdString();
    EXPECT_TRUE(isUuidV7(rows[3].first)) << rows[3].first.toStdString();
    expectIdle();
    // The count is per outbox row, so two transactions with four inserts give 4.
    EXPECT_EQ(await(pool().read([](Connection& c) { return pendingOperationCount(c); })), 4);
}

TEST_F(SyncedTransactionTest, AFailingBodyLeavesNothingAndReachesTheCallerUnchanged) {
    // A type local to the test: catching it by name proves that the exception arrives as thrown
    // and not wrapped in another one.
    struct PostingFailure : std::runtime_error {
        using std::runtime_error::runtime_error;
    };
    try {
        // The return type is spelled out because the body has no return statement to deduce it
        // from, and it also covers bodies with a result.
        await(syncedTransaction(pool(), [](Connection& c) -> int {
            c.exec(kInsertCategory, {QStringLiteral("a")});
            c.exec(kInsertCategory, {QStringLiteral("b")});
            throw PostingFailure("stock ran out");
        }));
        FAIL() << "the failure must reach the caller";
    } catch (const PostingFailure& e) {
        EXPECT_STREQ(e.what(), "stock ran out");
    }
    EXPECT_EQ(count("SELECT count(*) FROM categories"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM outbox"), 0);
    expectIdle();

    // A refusal by a trigger rolls back the writes before it.
    EXPECT_THROW(
        await(syncedTransaction(
            pool(),
            [](Connection& c) {
                // This insert succeeds and is captured. The pull-only table then refuses the next
                // one, and both the category and its outbox row must disappear.
                c.exec(kInsertCategory, {QStringLiteral("a")});
                c.exec(
                    "INSERT INTO role_permissions (id, pharmacy_id, role, permission, updated_at) "
                    "VALUES ('r', 'ph', 'owner', 'sell', 't')");
            })),
        DatabaseError);
    EXPECT_EQ(count("SELECT count(*) FROM categories"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM outbox"), 0);
    expectIdle();
}

TEST_F(SyncedTransactionTest, WritesOutsideTheWrappersAreRefusedAndApplyTakesThemUncaptured) {
    try {
        await(pool().write([](Connection& c) { c.exec(kInsertCategory, {QStringLiteral("a")}); }));
        FAIL() << "an uncaptured write must be refused";
    } catch (const DatabaseError& e) {
        EXPECT_THAT(e.what(), HasSubstr("sync: write to categories outside a SyncTransaction"));
    }
    EXPECT_EQ(count("SELECT count(*) FROM categories"), 0);

    // Apply mode accepts a captured table and a pull-only table in one transaction.
    const int changed = await(applyTransaction(pool(), [](Connection& c) {
        c.exec(kInsertCategory, {QStringLiteral("a")});
        c.exec(
            "INSERT INTO role_permissions (id, pharmacy_id, role, permission, updated_at) "
            "VALUES ('r', 'ph', 'owner', 'sell', 't')");
        return c.changes();
    }));
    // The count covers the last statement alone, so two inserts still give 1.
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(count("SELECT count(*) FROM categories"), 1);
    // The insert names no value for allowed, so the 1 read here is the column's default.
    EXPECT_EQ(count("SELECT allowed FROM role_permissions"), 1);
    EXPECT_EQ(count("SELECT count(*) FROM outbox"), 0);
    expectIdle();

    EXPECT_THROW(await(applyTransaction(pool(),
                                        [](Connection& c) {
                                            // The row b is undone by the throw, which leaves the
                                            // earlier a as the one category.
                                            c.exec(kInsertCategory, {QStringLiteral("b")});
                                            throw std::runtime_error("bundle broken");
                                        })),
                 std::runtime_error);
    EXPECT_EQ(count("SELECT count(*) FROM categories"), 1);
    expectIdle();
}

TEST_F(SyncedTransactionTest, LocalOnlyWritesCommitWithoutOutboxRows) {
    await(syncedTransaction(pool(), [](Connection& c) {
        // Device state stays on the device: it is written inside a synced transaction without
        // being captured. The second set replaces the first, so 58 remains.
        DeviceStateStore::set(c, "printer_paper", "80");
        DeviceStateStore::set(c, "printer_paper", "58");
        DeviceStateStore::set(c, "printer_cut", "1");
        DeviceStateStore::remove(c, "printer_cut");
    }));
    EXPECT_EQ(count("SELECT count(*) FROM outbox"), 0);
    const auto paper =
        await(pool().read([](Connection& c) { return DeviceStateStore::get(c, "printer_paper"); }));
    EXPECT_EQ(paper, QStringLiteral("58"));
    EXPECT_EQ(
        await(pool().read([](Connection& c) { return DeviceStateStore::get(c, "printer_cut"); })),
        std::nullopt);
    // One row is left after the removal, and its time is in the form with T and Z.
    EXPECT_EQ(count("SELECT count(*) FROM device_state WHERE updated_at GLOB '20*T*Z'"), 1);
}

TEST_F(SyncedTransactionTest, TransactionIdsFollowTheOrderOfTheCalls) {
    // Queued one after another without awaiting in between.
    std::vector<QCoro::Task<QString>> tasks;
    for (int i = 0; i < 5; ++i) {
        tasks.push_back(syncedTransaction(pool(), [i](Connection& c, const QString& id) {
            c.exec(kInsertCategory, {QString::number(i)});
            return id;
        }));
    }
    // Ids are collected in the order of the calls, so the sorted check compares call order with id
    // order. The ids are lower-case hex of fixed width, so text order is their numeric order.
    std::vector<QString> ids;
    for (auto& t : tasks)
        ids.push_back(await(std::move(t)));
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
    const auto rows = outbox();
    ASSERT_EQ(rows.size(), 5u);
    // The outbox must show the same order, which means the bodies ran in the order they were
    // queued.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(rows[i].first, ids[i]);
}

}  // namespace
}  // namespace velora::db
