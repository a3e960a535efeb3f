/*
 * Runs providers built on watched SQL queries against a real SQLite file in a temporary directory.
 * A write to the table makes the pool's query run again, its result arrives as an AsyncValue in a
 * stream provider, and a plain provider turns that into a name. Results come through the event
 * loop, so the tests wait with qWaitFor() instead of checking straight after a write. The fixture
 * opens the pool and creates the table, and each container receives that pool through an override.
 */
#include "core/database/connection_pool.h"
#include "core/providers/from_watched_query.h"
#include "core/providers/provider.h"
#include "core/providers/provider_container.h"
#include "core/providers/provider_family.h"
#include "core/providers/stream_provider.h"
#include "test_support.h"

#include <qcoro/qcorotask.h>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace velora {
namespace {

using testing::endTurn;
using Pool = std::shared_ptr<db::ConnectionPool>;
using Text = std::optional<QString>;

const Provider<Pool> poolProvider{"poolProvider",
                                  RequiredOverride{"AppDatabase.open() has not completed yet."}};

// Maps a result set to the first column of its first row. An empty result gives nullopt, which is
// a valid answer and not an error.
Text firstText(db::Statement& statement) {
    if (!statement.step()) {
        return std::nullopt;
    }
    return statement.columnTextOrNull(0);
}

// Weak, so that the test can see when the query is destroyed without keeping it alive itself.
std::weak_ptr<db::WatchedQuery<Text>> lastQuery;
int whoBuilds = 0;

const StreamProvider<Text> storedProfileProvider{
    "storedProfileProvider", fromWatchedQuery([](Ref& ref) {
        auto query = ref.watch(poolProvider)
                         ->watchScan<Text>("SELECT value FROM device_state WHERE id = 'profile_id'",
                                           {}, firstText);
        lastQuery = query;
        return query;
    }),
    Lifetime::AutoDispose};
// One node per key, with the key bound as a parameter and not built into the SQL text.
const StreamProviderFamily<Text, QString> deviceStateFamily{
    "deviceStateFamily", fromWatchedQuery([](Ref& ref, const QString& key) {
        return ref.watch(poolProvider)
            ->watchScan<Text>("SELECT value FROM device_state WHERE id = ?", {key}, firstText);
    })};
// The fixture creates only device_state, so this query always fails.
const StreamProvider<Text> brokenQueryProvider{
    "brokenQueryProvider", fromWatchedQuery([](Ref& ref) {
        return ref.watch(poolProvider)
            ->watchScan<Text>("SELECT value FROM no_such_table", {}, firstText);
    })};
// A reader treats a value that has not arrived yet as none.
const Provider<QString> whoProvider{"whoProvider",
                                    [](Ref& ref) {
                                        // Counts runs of this builder, which shows whether a
                                        // change upstream got this far even when the resulting
                                        // name is the same.
                                        ++whoBuilds;
                                        // Two fallbacks follow each other: valueOr() covers a
                                        // result that has not arrived, and value_or() below covers
                                        // one that arrived without a row. Both end as "nobody".
                                        const auto stored =
                                            ref.watch(storedProfileProvider).valueOr(std::nullopt);
                                        return stored.value_or(QStringLiteral("nobody"));
                                    },
                                    Lifetime::AutoDispose};

class WatchedQueryProviderTest : public ::testing::Test {
protected:
    void SetUp() override {
        whoBuilds = 0;
        ASSERT_TRUE(m_dir.isValid());
        // Unencrypted and with one reader: the key derivation would only slow the
        // test down, and the query's behaviour is the same.
        m_pool = QCoro::waitFor(db::ConnectionPool::open(
            db::PoolOptions{m_dir.filePath("velora-test.db"), std::nullopt, 1}));
        write("CREATE TABLE device_state (id TEXT PRIMARY KEY, value TEXT, updated_at TEXT)", {});
    }
    void TearDown() override {
        // Lets deferred work left by the test's container finish before the pool it used is
        // closed.
        endTurn();
        QCoro::waitFor(m_pool->close());
    }

    void write(const char* sql, db::SqlArgs args) {
        // Blocks until the write has completed, so the captured `sql` pointer need only stay valid
        // for the length of this call.
        QCoro::waitFor(m_pool->write([sql, args](db::Connection& c) { c.exec(sql, args); }));
    }
    // Inserts the row, or replaces only the value if the key exists, so a test can store the same
    // key repeatedly.
    void store(const QString& key, const QString& value) {
        write(
            "INSERT INTO device_state (id, value, updated_at) VALUES (?, ?, '') "
            "ON CONFLICT(id) DO UPDATE SET value = excluded.value",
            {key, value});
    }

    // Declared before the pool and therefore destroyed after it, so the directory outlasts the
    // fixture's hold on the database.
    QTemporaryDir m_dir;
    Pool m_pool;
};

TEST_F(WatchedQueryProviderTest, aLiveValueFollowsAWatchedQueryAndLetsGoOfItWhenItDies) {
    ProviderContainer container({poolProvider.overrideWithValue(m_pool)});
    QStringList heard;
    auto subscription = container.listen(whoProvider, [&](const QString& who) { heard << who; });
    EXPECT_EQ(container.read(whoProvider), "nobody");  // loading counts as none
    ASSERT_TRUE(QTest::qWaitFor([&] { return container.read(storedProfileProvider).hasValue(); }));
    // Loaded, but without a row: a value holding nullopt, which is different from still loading.
    EXPECT_EQ(container.read(storedProfileProvider), AsyncValue<Text>::data(std::nullopt));
    EXPECT_TRUE(heard.isEmpty());  // still nobody

    store("profile_id", "p-1");
    ASSERT_TRUE(QTest::qWaitFor([&] { return heard.size() == 1; }));
    EXPECT_EQ(heard.last(), "p-1");

    // Another row of the same table re-runs the query with an equal result:
    // nothing downstream moves.
    const int builds = whoBuilds;
    store("terminal_id", "t-1");
    auto terminal = container.listen(deviceStateFamily("terminal_id"), [](const auto&) {});
    // Waiting for this row gives the event loop time to run, so a needless rebuild after the
    // unrelated write could show up in the count.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return container.read(deviceStateFamily("terminal_id")).valueOr(std::nullopt).has_value();
    }));
    store("profile_id", "p-2");
    ASSERT_TRUE(QTest::qWaitFor([&] { return heard.size() == 2; }));
    EXPECT_EQ(heard, (QStringList{"p-1", "p-2"}));
    // Only the change to p-2 ran the builder again; the terminal_id write added nothing.
    EXPECT_EQ(whoBuilds, builds + 1);

    // This was the only listener on the chain, so closing it frees the name provider, then the
    // stored profile it watched, and with that the query.
    subscription.close();
    endTurn();
    EXPECT_FALSE(container.contains(storedProfileProvider));
    EXPECT_TRUE(lastQuery.expired());  // the query stopped with its provider
}

TEST_F(WatchedQueryProviderTest, aFailingQueryIsAnErrorOfTheLiveValue) {
    ProviderContainer container({poolProvider.overrideWithValue(m_pool)});
    auto subscription = container.listen(brokenQueryProvider, [](const AsyncValue<Text>&) {});
    // Waits for the end of loading and not for a value, since a failing query never delivers one.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !container.read(brokenQueryProvider).isLoading(); }));
    const auto value = container.read(brokenQueryProvider);
    EXPECT_TRUE(value.hasError());
    EXPECT_TRUE(value.errorMessage().contains("no_such_table"))
        << value.errorMessage().toStdString();
}

}  // namespace
}  // namespace velora
