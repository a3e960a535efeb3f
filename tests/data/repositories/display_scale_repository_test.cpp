/*
 * Stores values of different types and forms under the display_scale id of device_state and checks
 * which scale the repository makes of them: 110 and 125 pass, the other cases fall back to 100.
 * Each test gets a database of its own in a temporary directory, while one QCoreApplication serves
 * the whole run because the coroutines are awaited on Qt's event loop. One test reads once per
 * stored value; the other keeps a watch open across writes.
 */
#include <qcoro/qcorotask.h>
#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "data/repositories/display_scale_repository.h"

namespace velora {
namespace {

class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        // QCoreApplication keeps references to argc and argv, so they must outlive it; locals of
        // SetUp would be gone on return.
        static int argc = 1;
        static char name[] = "test_data_repositories";
        static char* argv[] = {name, nullptr};
        m_app = std::make_unique<QCoreApplication>(argc, argv);
    }
    void TearDown() override { m_app.reset(); }

private:
    std::unique_ptr<QCoreApplication> m_app;
};
// Registers the environment during static initialisation, before the tests run. GoogleTest owns
// the object and deletes it, so nothing here may.
const auto* const environment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

// `value` keeps its SQL type because the type decides the result: 110 as text or integer is
// accepted, as a real it is not.
struct Stored {
    const char* name;
    db::SqlValue value;
    bool row = true;
    int expected;
};

class DisplayScaleRepositoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_pool = QCoro::waitFor(db::ConnectionPool::open(
            db::PoolOptions{m_dir.filePath(QStringLiteral("t.db")), QStringLiteral("k"), 2}));
        QCoro::waitFor(m_pool->write([](db::Connection& c) {
            // `value` has no declared type, so SQLite keeps text, integer and real as they were
            // bound. A typed column could convert them and blur the cases.
            c.exec(
                "CREATE TABLE device_state (id TEXT PRIMARY KEY, value, updated_at TEXT NOT "
                "NULL)");
        }));
    }
    void TearDown() override { QCoro::waitFor(m_pool->close()); }

    // Writes the one row again on each call, so a later value replaces the one before.
    void store(db::SqlValue value) {
        QCoro::waitFor(m_pool->write([value](db::Connection& c) {
            c.exec(
                "INSERT INTO device_state (id, value, updated_at) VALUES (?, ?, "
                "'2026-01-01T00:00:00.000Z') ON CONFLICT (id) DO UPDATE SET value = "
                "excluded.value",
                db::SqlArgs{QStringLiteral("display_scale"), value});
        }));
    }

    // Declared before the pool so that it is destroyed after it, and the directory outlasts the
    // open database.
    QTemporaryDir m_dir;
    std::shared_ptr<db::ConnectionPool> m_pool;
};

TEST_F(DisplayScaleRepositoryTest, NormalisesWhateverIsStored) {
    const Stored cases[] = {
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
    for (const Stored& c : cases) {
        if (c.row) {
            store(c.value);
        }
        EXPECT_EQ(QCoro::waitFor(DisplayScaleRepository::read(m_pool)), c.expected) << c.name;
    }
}

// Disabled: under ASan, db::WatchedQuery::runOnce frees its bound arguments
// twice (the lambda that captures the moved coroutine parameters), in the
// database layer, not here. Enable once that is mended.
TEST_F(DisplayScaleRepositoryTest, DISABLED_AWatchSeesEveryWrite) {
    const DisplayScaleRepository repository(m_pool);
    auto watched = repository.watch();
    std::vector<int> seen;
    watched->listen([&](const int& v) { seen.push_back(v); });
    // Gives the event loop up to 50 × 20 ms, one second at most, to deliver the watch's results.
    auto settle = [] {
        for (int i = 0; i < 50; ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
    };
    settle();
    ASSERT_TRUE(watched->latest());
    EXPECT_EQ(*watched->latest(), 100);
    store(QStringLiteral("125"));
    settle();
    EXPECT_EQ(*watched->latest(), 125);
    store(QStringLiteral("bad"));
    settle();
    // An unreadable value brings the scale back to 100; the earlier 125 is not kept.
    EXPECT_EQ(*watched->latest(), 100);
}

}  // namespace
}  // namespace velora
