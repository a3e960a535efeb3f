/*
 * Checks which display scales survive a round trip through device_state: 110 and 125 are kept, and
 * every other value tried reads or saves as 100. The fixture does not use the migrated schema; it
 * opens a keyed pool on a temporary file and creates just the one table. Tests seed raw rows with
 * store(), or save through the repository, then read back by a one-off read, a watched query or
 * the live provider. One-off calls are waited for directly, while watches and the provider need
 * settleUntil() to run the event loop.
 */
#include <qcoro/qcorotask.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "core/utils/clock.h"

#include "core/providers/provider_container.h"
#include "core/session/session_providers.h"
#include "data/preferences/display_scale_providers.h"
#include "data/preferences/display_scale_repository.h"

namespace velora {
namespace {

// With row false nothing is stored and value is ignored, which sets a missing row apart from a row
// holding null.
struct ScaleRepositoryStored {
    const char* name;
    db::SqlValue value;
    bool row = true;
    int expected;
};

class DisplayScaleRepositoryTest : public ::testing::Test {
protected:
    // Stamps every saved row: a fixed time shows the stamp is the clock's.
    TestClock m_clock{QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7), Qt::UTC)};
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_pool = QCoro::waitFor(db::ConnectionPool::open(
            db::PoolOptions{m_dir.filePath(QStringLiteral("t.db")), QStringLiteral("k"), 2}));
        QCoro::waitFor(m_pool->write([](db::Connection& c) {
            // The value column has no declared type, so SQLite keeps integers and reals as they
            // were bound. The integer and real cases depend on that; a text column would turn them
            // into strings.
            c.exec(
                "CREATE TABLE device_state (id TEXT PRIMARY KEY, value, updated_at TEXT NOT "
                "NULL)");
        }));
    }
    // The close is awaited here, before the members go, so the database file is no longer in use
    // when m_dir deletes its directory.
    void TearDown() override { QCoro::waitFor(m_pool->close()); }

    void store(db::SqlValue value) {
        QCoro::waitFor(m_pool->write([value](db::Connection& c) {
            c.exec(
                "INSERT INTO device_state (id, value, updated_at) VALUES (?, ?, "
                "'2026-01-01T00:00:00.000Z') ON CONFLICT (id) DO UPDATE SET value = "
                "excluded.value",
                db::SqlArgs{QStringLiteral("display_scale"), value});
        }));
    }

    // Runs the event loop until `done` holds (a reader's first keyed open
    // takes a while under the sanitizers); gives up after ten seconds.
    template <class Pred>
    static void settleUntil(Pred done) {
        QElapsedTimer timer;
        timer.start();
        while (!done() && !timer.hasExpired(10000))
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }

    QTemporaryDir m_dir;
    std::shared_ptr<db::ConnectionPool> m_pool;
};

// Text is trimmed and must name an accepted scale; there is no rounding, so "115" gives 100 and
// not 110. The type matters as well: the integer 110 is accepted but the real 110.0 is not.
TEST_F(DisplayScaleRepositoryTest, NormalisesWhateverIsStored) {
    const ScaleRepositoryStored cases[] = {
        {"no row", nullptr, false, 100},
        {"110 with blanks", QStringLiteral(" 110 "), true, 110},
        {"125", QStringLiteral("125"), true, 125},
        {"integer 110", std::int64_t{110}, true, 110},
        {"115", QStringLiteral("115"), true, 100},
        {"letters", QStringLiteral("large"), true, 100},
        {"empty", QString(), true, 100},
        {"null", nullptr, true, 100},
        {"real", 110.0, true, 100},
        {"150", std::int64_t{150}, true, 100},
    };
    // The loop never deletes the row, so the "no row" case must stay first; each later case
    // overwrites the one before.
    for (const ScaleRepositoryStored& c : cases) {
        if (c.row) {
            store(c.value);
        }
        EXPECT_EQ(QCoro::waitFor(DisplayScaleRepository::read(m_pool)), c.expected) << c.name;
    }
}

TEST_F(DisplayScaleRepositoryTest, AWatchSeesEveryWrite) {
    const DisplayScaleRepository repository(m_pool, m_clock);
    auto watched = repository.watch();
    std::vector<int> seen;
    watched->listen([&](const int& v) { seen.push_back(v); });
    settleUntil([&] { return watched->latest().has_value(); });
    // Fatal, because the waits below dereference latest() without checking it.
    ASSERT_TRUE(watched->latest());
    EXPECT_EQ(*watched->latest(), 100);
    store(QStringLiteral("125"));
    settleUntil([&] { return *watched->latest() == 125; });
    EXPECT_EQ(*watched->latest(), 125);
    // A bad value after a good one shows that the watch falls back to 100 and does not hold on to
    // the last valid scale.
    store(QStringLiteral("bad"));
    settleUntil([&] { return *watched->latest() == 100; });
    EXPECT_EQ(*watched->latest(), 100);
}

// The scale is normalised before it is written: saving 150 or 0 puts "100" in the row, so the row
// itself never holds the rejected number.
TEST_F(DisplayScaleRepositoryTest, SaveStoresTheNormalisedScaleAsText) {
    const DisplayScaleRepository repository(m_pool, m_clock);
    const struct {
        int saved;
        const char* stored;
    } cases[] = {{125, "125"}, {150, "100"}, {110, "110"}, {0, "100"}};
    for (const auto& c : cases) {
        QCoro::waitFor(repository.save(c.saved));
        const auto row = QCoro::waitFor(m_pool->read([](db::Connection& conn) {
            return conn.queryValue(
                "SELECT value || '|' || updated_at FROM device_state WHERE id = ?",
                {QStringLiteral("display_scale")});
        }));
        // Tests for a result first and for text second, since std::get would throw on another
        // type.
        ASSERT_TRUE(row && std::holds_alternative<QString>(*row)) << c.saved;
        const QStringList parts = std::get<QString>(*row).split('|');
        EXPECT_EQ(parts[0], c.stored) << c.saved;
        EXPECT_TRUE(parts[1].endsWith('Z')) << parts[1].toStdString();
        // Reading back must give the same number as the stored text, so save and read agree on
        // what is valid.
        EXPECT_EQ(QCoro::waitFor(repository.read()), QString(c.stored).toInt());
    }
}

// A scale saved on the settings page reaches the live provider without a
// restart.
TEST_F(DisplayScaleRepositoryTest, TheLiveProviderFollowsASave) {
    ProviderContainer container({databaseProvider.overrideWithValue(m_pool)});
    std::vector<int> seen;
    auto keep = container.listen(displayScaleProvider, [&](const AsyncValue<int>& value) {
        if (value.hasValue())
            seen.push_back(value.value());
    });
    // The emptiness test comes first because back() on an empty vector is undefined, and nothing
    // has arrived when the first wait starts.
    auto reached = [&](int wanted) { return !seen.empty() && seen.back() == wanted; };
    settleUntil([&] { return reached(100); });
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), 100);
    QCoro::waitFor(container.read(displayScaleRepositoryProvider).save(125));
    settleUntil([&] { return reached(125); });
    EXPECT_EQ(seen.back(), 125);
    // A direct read must agree with what the listener was last told.
    EXPECT_EQ(container.read(displayScaleProvider).value(), 125);
}

}  // namespace
}  // namespace velora
