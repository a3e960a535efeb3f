// The sync engine killed again and again in the middle of its work: a child
// process posts, pushes and pulls against the stand-in until it is killed
// with SIGKILL, over a hundred times, while another terminal edits the same
// rows. Then the child's database is synced to the end once more: every row
// carries the backend's sync_seq and name, nothing waits or is held, and the
// backend took every transaction once.
#include "core/backend/backend_client.h"
#include "core/security/secretbox_key_protector.h"
#include "core/sync/outbox_uploader.h"
#include "core/sync/puller.h"
#include "core/sync/push_transport.h"
#include "support/standin_fixture.h"
#include "sync_fixture.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <random>
#include <set>

namespace velora::sync::testing {
namespace {

// Kept small so that the child and the other terminal keep hitting the same rows: random() % 6
// gives row-0 to row-5. The final check also expects the backend to hold exactly this many rows.
constexpr int kKillRunRows = 6;

// The child process has to open a session that another process stored, so it builds its protector
// from the machine id path the kill run hands over.
std::shared_ptr<security::SecretboxKeyProtector> killRunSeal(const QString& machineId) {
    return std::make_shared<security::SecretboxKeyProtector>(
        security::SecretboxKeyProtector::Options{machineId, 4242u});
}

// An unset variable reads as an empty string, and the child test relies on that to skip itself in
// an ordinary run.
QString killRunEnv(const char* name) {
    return QString::fromLocal8Bit(qgetenv(name));
}

// Writes the row and its outbox work in one synced transaction and waits for it. A known id takes
// the conflict branch, which changes the name alone and leaves created_at and updated_at as they
// were.
void killRunPost(db::ConnectionPool& pool, const QString& pharmacy, const QString& rowId,
                 const QString& name) {
    auto task =
        db::syncedTransaction(pool, [rowId, name, pharmacy](db::Connection& c, const QString& txn) {
            c.exec(
                "INSERT INTO categories (id, pharmacy_id, name, created_at, updated_at) VALUES "
                "(?, ?, ?, '2026-01-01T00:00:00.000Z', '2026-01-01T00:00:00.000Z') ON "
                "CONFLICT (id) DO UPDATE SET name = excluded.name",
                {rowId, pharmacy, name});
            return txn;
        });
    await(std::move(task));
}

// The flush is needed because stdout is a pipe here and would be buffered: SIGKILL drops what is
// still in the buffer, and the parent would then count the kill under an earlier phase.
void killRunMark(const char* phase) {
    std::fputs(phase, stdout);
    std::fputs("\n", stdout);
    std::fflush(stdout);
}

// The child: runs only when the kill run starts it, and works until it is
// killed (or, should the run be gone, for twenty seconds at most).
TEST(SyncKillChild, WorksUntilKilled) {
    const QString database = killRunEnv("VELORA_KILL_RUN_DB");
    if (database.isEmpty()) {
        GTEST_SKIP() << "started by the kill run only";
    }
    velora::testing::ensureCoreApp();
    TestClock clock;  // still, so that the stored session never needs a refresh
    auto pool = velora::testing::openPool(database);
    backend::BackendClient client(killRunEnv("VELORA_KILL_RUN_URL"), QStringLiteral("anon"),
                                  killRunEnv("VELORA_KILL_RUN_SESSION"),
                                  killRunSeal(killRunEnv("VELORA_KILL_RUN_MACHINE_ID")), clock);
    client.setTimeoutMs(3000);
    await(client.restoreSession());
    // Later failures to push or pull are swallowed, so a missing session would go unnoticed.
    // Stopping here means "ready" is never printed, and the parent reports that as a failure.
    ASSERT_TRUE(client.currentSession());
    OutboxUploader::Options options;
    // The parent opens this database under the same terminal id after the last kill, so the work
    // left behind goes on as the same terminal's.
    options.terminalId = QStringLiteral("t-k");
    OutboxUploader uploader(pool, std::make_shared<SupabasePushTransport>(&client), clock, options);
    Puller puller(pool, std::make_shared<SupabasePullTransport>(&client), clock);
    const QString pharmacy = killRunEnv("VELORA_KILL_RUN_PHARMACY");
    const unsigned seed = killRunEnv("VELORA_KILL_RUN_SEED").toUInt();
    std::mt19937 random(seed);
    // The parent starts counting its delay when it sees this line, so start-up and session restore
    // do not use up the few milliseconds before the kill.
    killRunMark("ready");
    QElapsedTimer alive;
    alive.start();
    // Every other life starts with a pull, so that kills land in both.
    if (seed % 2 == 1) {
        killRunMark("pull");
        try {
            await(puller.run());
        } catch (...) {
        }
    }
    // The time is checked between rounds only, so a round under way is finished first. A child
    // that gets this far exits normally, which the parent reports as a failure.
    for (int n = 0; alive.elapsed() < 20000; ++n) {
        // Each mark goes out before its step, so the last line printed names the step the kill
        // interrupted.
        killRunMark("post");
        // Seed and round make each name unique across lives, for example "k3-0" and "k3-1" in the
        // life with seed 3. The post stands outside the try blocks: a local write that throws
        // fails the child, while a failed push or pull is simply tried again in the next round.
        killRunPost(*pool, pharmacy, QStringLiteral("row-%1").arg(random() % kKillRunRows),
                    QStringLiteral("k%1-%2").arg(seed).arg(n));
        killRunMark("push");
        try {
            await(uploader.drain());
        } catch (...) {
        }
        killRunMark("pull");
        try {
            await(puller.run());
        } catch (...) {
        }
    }
}

// Holds two terminals of one pharmacy: "a" works in this process on the fixture's own database,
// and "k" lives in k.db, which child processes and, before and after them, the test itself open.
class SyncKillRunTest : public velora::testing::StandinFixture<SyncDbTest> {
protected:
    void SetUp() override {
        StandinFixture::SetUp();
        // The child opens a database that already has its schema. QFile::copy returns false when
        // the target exists, so a leftover k.db stops the test here.
        ASSERT_TRUE(QFile::copy(velora::testing::migratedTemplate(), path(QStringLiteral("k.db"))));

        m_client = client(QStringLiteral("a"));
        createOwnerPharmacy(*m_client);
        // The child's session, sealed in its own folder.
        auto child = client(QStringLiteral("k"));
        // This sign-in leaves the session in folder "k". The client itself is gone when SetUp
        // returns, and each child restores the stored session instead of signing in again.
        await(child->signInWithPassword(kOwnerEmail, kOwnerPassword));
        m_pharmacy = standinFirstId("pharmacies");
        m_uploader = std::make_unique<OutboxUploader>(
            sharedPool(), std::make_shared<SupabasePushTransport>(m_client.get()), m_clock,
            OutboxUploader::Options{QStringLiteral("t-a"), {}, 12, 24LL * 60 * 60 * 1000});
        m_puller = std::make_unique<Puller>(
            sharedPool(), std::make_shared<SupabasePullTransport>(m_client.get()), m_clock);
    }
    // The transports hold m_client as a raw pointer, so the puller and the uploader go before the
    // base class takes the rest down.
    void TearDown() override {
        m_puller.reset();
        m_uploader.reset();
        StandinFixture::TearDown();
    }

    std::unique_ptr<backend::BackendClient> client(const QString& folder) {
        auto made = standinClient(m_clock, folder);
        made->setTimeoutMs(10000);
        return made;
    }

    // Starts the child, waits until it works, kills it after `ms`; returns
    // the phase it was in.
    QByteArray killChildAfter(unsigned seed, int ms) {
        QProcess child;
        // The variables are added to the inherited environment, and VELORA_KILL_RUN_DB is what
        // turns the child test from skipped to running.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VELORA_KILL_RUN_DB"), path(QStringLiteral("k.db")));
        env.insert(QStringLiteral("VELORA_KILL_RUN_URL"), QString::fromStdString(m_standin->url()));
        env.insert(QStringLiteral("VELORA_KILL_RUN_SESSION"), m_dir.filePath(QStringLiteral("k")));
        env.insert(QStringLiteral("VELORA_KILL_RUN_MACHINE_ID"), machineIdPath());
        env.insert(QStringLiteral("VELORA_KILL_RUN_PHARMACY"), m_pharmacy);
        env.insert(QStringLiteral("VELORA_KILL_RUN_SEED"), QString::number(seed));
        child.setProcessEnvironment(env);
        // Keeps stderr out of the phase lines; it is read only to explain a child that never got
        // ready.
        child.setProcessChannelMode(QProcess::SeparateChannels);
        // Starts this same test binary again. The filter names one test, so the child cannot start
        // a kill run of its own.
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=SyncKillChild.WorksUntilKilled")});
        if (!child.waitForStarted(10000)) {
            ADD_FAILURE() << "the child did not start";
            return {};
        }
        QByteArray out;
        // Output arrives in pieces, and "ready" may be split between two of them, so the search
        // runs over all that was gathered. The twenty seconds count for each wait, not for the
        // whole loop.
        while (!out.contains("ready\n")) {
            if (!child.waitForReadyRead(20000)) {
                ADD_FAILURE() << "the child never got ready: "
                              << child.readAllStandardError().toStdString();
                child.kill();
                child.waitForFinished();
                return {};
            }
            out += child.readAllStandardOutput();
        }
        QThread::msleep(static_cast<unsigned long>(ms));
        out += child.readAllStandardOutput();
        child.kill();
        child.waitForFinished(10000);
        // Qt reports a process ended by a signal as CrashExit. A normal exit means the child
        // failed or ran out its time, and then nothing was interrupted.
        EXPECT_EQ(child.exitStatus(), QProcess::CrashExit) << "ended before it was killed";
        // The pipe may still hold marks written between the previous read and the kill; without
        // this read the phase could be one step too old.
        out += child.readAllStandardOutput();
        // Trimming drops the final line break, so "ready\npull\n" gives "pull" and not an empty
        // last entry. A kill before the first step gives "ready", which counts for neither push
        // nor pull.
        const QList<QByteArray> lines = out.trimmed().split('\n');
        return lines.isEmpty() ? QByteArray() : lines.back().trimmed();
    }

    // Pushes before it pulls, so that the pull can bring back the sequence of rows just pushed.
    // Failures are swallowed because the test judges by what the databases hold at the end.
    void settle(OutboxUploader& uploader, Puller& puller) {
        try {
            await(uploader.drain());
        } catch (...) {
        }
        try {
            await(puller.run());
        } catch (...) {
        }
    }

    std::unique_ptr<OutboxUploader> m_uploader;
    std::unique_ptr<Puller> m_puller;
    QString m_pharmacy;
};

TEST_F(SyncKillRunTest, EveryRowEndsWithTheBackendsSequence) {
    // The rows exist everywhere first, so that every later write is an edit.
    for (int i = 0; i < kKillRunRows; ++i) {
        killRunPost(pool(), m_pharmacy, QStringLiteral("row-%1").arg(i), QStringLiteral("a"));
    }
    settle(*m_uploader, *m_puller);
    {
        auto kPool = velora::testing::openPool(path(QStringLiteral("k.db")));
        auto kClient = client(QStringLiteral("k"));
        await(kClient->restoreSession());
        Puller kPuller(kPool, std::make_shared<SupabasePullTransport>(kClient.get()), m_clock);
        // The child's database must have the rows before the first kill, otherwise its first posts
        // would be inserts and not edits.
        ASSERT_EQ(await(kPuller.run()).status, PullStatus::synced);
        // Closed before the first child starts, so that this process no longer has the file open
        // while children write to it and are killed.
        await(kPool->close());
    }

    constexpr int kKills = 104;
    std::mt19937 random(20261216u);
    std::map<QByteArray, int> phases;
    for (int i = 0; i < kKills; ++i) {
        // The seeds run from 1 to 104, so odd and even lives take turns, and the delay is 0 to 59
        // ms. The fixed generator repeats the same delays in each run, though the phase a kill
        // hits still depends on the machine.
        ++phases[killChildAfter(static_cast<unsigned>(i + 1), static_cast<int>(random() % 60))];
        if (i % 4 == 0) {
            // Another terminal's edits for the child's pulls to bring.
            killRunPost(pool(), m_pharmacy, QStringLiteral("row-%1").arg(random() % kKillRunRows),
                        QStringLiteral("a%1").arg(i));
            settle(*m_uploader, *m_puller);
        }
    }
    // Guards the test itself: if the kills fell elsewhere, the checks below could pass without a
    // push or pull having been cut off. A phase never seen counts as 0 and fails here.
    EXPECT_GE(phases["push"], 10) << "kills during a push";
    EXPECT_GE(phases["pull"], 10) << "kills during a pull";

    // The child's terminal once more, to the end, and the other one too.
    auto kPool = velora::testing::openPool(path(QStringLiteral("k.db")));
    auto kClient = client(QStringLiteral("k"));
    await(kClient->restoreSession());
    OutboxUploader::Options options;
    options.terminalId = QStringLiteral("t-k");
    OutboxUploader kUploader(kPool, std::make_shared<SupabasePushTransport>(kClient.get()), m_clock,
                             options);
    Puller kPuller(kPool, std::make_shared<SupabasePullTransport>(kClient.get()), m_clock);
    // Gives -1 when there is no integer to read, so a query that fails to deliver a count cannot
    // pass as 0.
    const auto countIn = [](db::ConnectionPool& p, const std::string& sql) {
        return await(p.read([sql](db::Connection& c) {
            const auto v = c.queryValue(sql);
            return v && std::holds_alternative<std::int64_t>(*v) ? std::get<std::int64_t>(*v) : -1;
        }));
    };
    // A round may fail without notice, so up to ten are allowed. Should the outbox still not be
    // empty, the checks below fail.
    for (int i = 0; i < 10; ++i) {
        settle(kUploader, kPuller);
        settle(*m_uploader, *m_puller);
        if (countIn(*kPool, "SELECT count(*) FROM outbox") == 0) {
            break;
        }
    }
    // In the last round "a" pushed after "k" had pulled, so "k" needs one more pull to see those
    // edits, and "a" then one more to see the same state.
    settle(kUploader, kPuller);
    settle(*m_uploader, *m_puller);

    const auto rowsIn = [](db::ConnectionPool& p) {
        return await(p.read([](db::Connection& c) {
            std::map<QString, std::pair<std::int64_t, QString>> out;
            auto s = c.prepare("SELECT id, sync_seq, name FROM categories");
            while (s.step()) {
                // A row without a sequence is read as -1, so an edit that never got its number
                // back shows up as a difference from the backend.
                out[s.columnText(0)] = {s.columnIntOrNull(1).value_or(-1), s.columnText(2)};
            }
            return out;
        }));
    };
    std::map<QString, std::pair<std::int64_t, QString>> backend;
    for (const json& row : m_standin->store().rows("categories")) {
        backend[QString::fromStdString(row["id"].get<std::string>())] = {
            row["sync_seq"].get<std::int64_t>(),
            QString::fromStdString(row["name"].get<std::string>())};
    }
    // Comparing the maps alone would also pass if all three were empty.
    EXPECT_EQ(backend.size(), static_cast<std::size_t>(kKillRunRows));
    EXPECT_EQ(rowsIn(*kPool), backend);
    EXPECT_EQ(rowsIn(pool()), backend);
    EXPECT_EQ(countIn(*kPool, "SELECT count(*) FROM outbox"), 0);
    EXPECT_EQ(countIn(*kPool, "SELECT count(*) FROM sync_failures"), 0);
    EXPECT_EQ(countIn(*kPool, "SELECT count(*) FROM device_state WHERE id = 'sync_pull_held'"), 0);
    // SQLite answers "ok" when it finds no damage; a missing or non-text answer becomes an empty
    // string and fails as well.
    const auto integrity = await(kPool->read([](db::Connection& c) {
        const auto v = c.queryValue("PRAGMA integrity_check");
        return v && std::holds_alternative<QString>(*v) ? std::get<QString>(*v) : QString();
    }));
    EXPECT_EQ(integrity, QStringLiteral("ok"));
    const auto applied = m_standin->store().appliedTransactions();
    // The set drops repeats: transactions x, y, x give 2 against 3, so a transaction applied twice
    // makes the sizes differ.
    EXPECT_EQ(std::set<std::string>(applied.begin(), applied.end()).size(), applied.size());
    await(kPool->close());
}

}  // namespace
}  // namespace velora::sync::testing
