#include "core/database/wal_guard.h"
#include "core/database/connection.h"
#include "core/database/connection_pool.h"
#include "core/utils/logger.h"
#include "db_fixture.h"

#include <gtest/gtest.h>
#include <sqlcipher/sqlite3.h>
#include <QDir>
#include <QFile>

#include <functional>
#include <mutex>

namespace velora::db {
namespace {

using testing::DbFixture;
using testing::wait;

const QString kWalGuardKey = QStringLiteral("wal-key");
// Sales the crashed writer had committed.
constexpr int kWalGuardCommits = 6;

std::uint32_t pageSizeOf(const QByteArray& wal) {
    const auto* p = reinterpret_cast<const unsigned char*>(wal.constData()) + 8;
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
           p[3];
}

// Where frame `index` (0-based) of the log starts.
qsizetype frameAt(const QByteArray& wal, int index) {
    return 32 + static_cast<qsizetype>(index) * (24 + pageSizeOf(wal));
}

int frameCount(const QByteArray& wal) {
    return static_cast<int>((wal.size() - 32) / (24 + pageSizeOf(wal)));
}

struct WalCase {
    const char* name;
    // Runs on the writer before the crash, after `commits` acknowledged commits.
    std::function<void(Connection&)> after;
    // Changes the log the crash left behind.
    std::function<void(QByteArray&)> mutate;
    bool damaged;
    // Sales an intact or normally torn log opens with.
    std::int64_t rows = 0;
    bool brokenCommit = false;
};

class WalFixture : public DbFixture {
protected:
    static constexpr int kCommits = kWalGuardCommits;

    // A file whose writer committed kCommits sales and then lost power: the
    // log was never checkpointed into the file.
    void crash(const std::function<void(Connection&)>& after) {
        Connection writer = Connection::open({path(), kWalGuardKey, true, false});
        writer.exec("PRAGMA wal_autocheckpoint = 0");
        writer.exec("CREATE TABLE IF NOT EXISTS sales (id INTEGER PRIMARY KEY, note TEXT)");
        for (int i = 0; i < kCommits; ++i)
            writer.exec("INSERT INTO sales (note) VALUES (?)", {QString(300, QChar(u'a' + i))});
        if (after)
            after(writer);
        sqlite3_db_config(writer.handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    }
    QString wal() const { return path() + QStringLiteral("-wal"); }
};

class WalGuardTest : public WalFixture, public ::testing::WithParamInterface<WalCase> {};

TEST_P(WalGuardTest, ADamagedLogKeepsTheFileClosedUntilTheOwnerAccepts) {
    const WalCase& c = GetParam();
    crash(c.after);
    QByteArray log = bytesOf(wal());
    ASSERT_GE(frameCount(log), 4);
    if (c.mutate)
        c.mutate(log);
    {
        QFile f(wal());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(log), log.size());
    }
    EXPECT_EQ(inspectWal(wal()).damaged(), c.damaged);

    std::mutex mutex;
    QStringList severe;
    logging::setListener([&](const LogRecord& r) {
        std::lock_guard lock(mutex);
        if (r.level == LogLevel::Severe)
            severe << r.message;
    });
    const auto countSales = [this] {
        auto pool = openPool(kWalGuardKey);
        const auto rows = wait(pool->read([](Connection& conn) {
            return std::get<std::int64_t>(*conn.queryValue("SELECT count(*) FROM sales"));
        }));
        closePool(pool);
        return rows;
    };
    const auto filesLeft = [this] {
        QStringList left = QDir(m_dir.path()).entryList(QDir::Files);
        left.removeAll(QStringLiteral("test.db"));
        left.removeAll(QStringLiteral("test.db-wal"));
        left.removeAll(QStringLiteral("test.db-shm"));
        return left;
    };

    if (!c.damaged) {
        EXPECT_EQ(countSales(), c.rows);
        logging::setListener({});
        EXPECT_TRUE(WalGuard::keptCopies(path()).isEmpty());
        EXPECT_TRUE(filesLeft().isEmpty()) << filesLeft().join(", ").toStdString();
        EXPECT_TRUE(severe.isEmpty());
        return;
    }

    // The file is not opened for work: nothing replayed, folded or removed.
    std::optional<DamagedLogError> refused;
    try {
        countSales();
    } catch (const DamagedLogError& error) {
        refused = error;
    }
    ASSERT_TRUE(refused) << "the open must refuse the damaged log";
    EXPECT_EQ(bytesOf(wal()), log) << "the log is left as it was";
    const QStringList kept = WalGuard::keptCopies(path());
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(QDir(m_dir.path()).filePath(kept[0]), refused->keptCopy());
    EXPECT_EQ(bytesOf(refused->keptCopy()), log);
    EXPECT_EQ(filesLeft(), kept);
    EXPECT_EQ(refused->brokenCommit(), c.brokenCommit);
    ASSERT_EQ(severe.size(), 1);
    EXPECT_TRUE(severe[0].contains(kept[0])) << severe[0].toStdString();

    // A second start refuses again, with no second copy.
    EXPECT_THROW(countSales(), DamagedLogError);
    EXPECT_EQ(WalGuard::keptCopies(path()), kept);

    // The owner's choice opens the file without what the log lost, once.
    WalGuard::acceptDamage(path(), refused->keptCopy());
    {
        std::lock_guard lock(mutex);
        severe.clear();
    }
    EXPECT_LT(countSales(), kCommits) << "what the open leaves out";
    logging::setListener({});
    EXPECT_EQ(WalGuard::keptCopies(path()), kept) << "the accepted log is not kept twice";
    ASSERT_EQ(severe.size(), 1);
    EXPECT_TRUE(severe[0].contains(QStringLiteral("as the owner chose")))
        << severe[0].toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Logs, WalGuardTest,
    ::testing::Values(
        WalCase{"intact", {}, {}, false, kWalGuardCommits},
        // Power lost in the middle of the last frame: that commit never
        // returned.
        WalCase{"torn_tail",
                {},
                [](QByteArray& log) { log.chop(pageSizeOf(log) / 2); },
                false,
                kWalGuardCommits - 1},
        // One bit flipped in the last committed frame: the sale it ends had
        // returned, and nothing follows it that would show the loss.
        WalCase{"flipped_bit_in_last_commit",
                {},
                [](QByteArray& log) { log[frameAt(log, frameCount(log) - 1) + 100] ^= 0x04; },
                true,
                0,
                true},
        // A transaction larger than the page cache spilled frames into the
        // log and never committed; its last frame torn in place.
        WalCase{"uncommitted_spill_torn_in_place",
                [](Connection& c) {
                    c.exec("PRAGMA cache_size = 2");
                    c.exec("BEGIN");
                    for (int i = 0; i < 40; ++i)
                        c.exec("INSERT INTO sales (note) VALUES (?)", {QString(900, QChar(u'x'))});
                },
                [](QByteArray& log) { log[frameAt(log, frameCount(log) - 1) + 100] ^= 0x04; },
                false, kWalGuardCommits},
        // After a restart the log is overwritten from the start under new
        // salts; the frames of the earlier generation behind are stale.
        WalCase{"stale_generation",
                [](Connection& c) {
                    c.exec("PRAGMA wal_checkpoint(RESTART)");
                    c.exec("INSERT INTO sales (note) VALUES ('after the restart')");
                },
                {},
                false,
                kWalGuardCommits + 1},
        // One frame in the middle damaged: the commits behind it are lost to
        // the replay.
        WalCase{"damaged_middle_frame",
                {},
                [](QByteArray& log) { log[frameAt(log, frameCount(log) - 3) + 100] ^= 0x5a; },
                true,
                0,
                true},
        // A frame header damaged (its salt): the frame reads as stale, and the
        // commits behind it are stranded.
        WalCase{"damaged_frame_header",
                {},
                [](QByteArray& log) { log[frameAt(log, frameCount(log) - 2) + 9] ^= 0x01; },
                true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WalFixture, OnlyTheNewestCopiesAreKept) {
    for (int i = 0; i < WalGuard::kKeptCopies + 2; ++i) {
        crash({});
        QByteArray log = bytesOf(wal());
        log[frameAt(log, frameCount(log) - 3) + 100] ^= 0x5a;
        QFile f(wal());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(log);
        f.close();
        WalGuard guard(path());
        const auto kept = guard.settle(QDateTime(QDate(2026, 3, 1), QTime(8, i), Qt::UTC));
        ASSERT_TRUE(kept);
        QFile::remove(wal());
    }
    const QStringList kept = WalGuard::keptCopies(path());
    ASSERT_EQ(kept.size(), WalGuard::kKeptCopies);
    EXPECT_EQ(kept.front(), "test.db-wal.damaged-20260301T080600Z");
    EXPECT_EQ(kept.back(), "test.db-wal.damaged-20260301T080200Z");
}

}  // namespace
}  // namespace velora::db
