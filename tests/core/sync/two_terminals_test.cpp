// Two terminals of one pharmacy against the stand-in on loopback, with lost
// answers, drops, delays past the time-out, refusals and rewinds injected from
// fixed seeds. After the faults stop and both settle, nothing is lost or
// doubled.
#include "core/backend/backend_client.h"
#include "core/sync/checksum_verifier.h"
#include "core/sync/outbox_uploader.h"
#include "core/sync/puller.h"
#include "core/sync/push_transport.h"
#include "core/sync/quarantine_reporter.h"
#include "core/sync/resync_service.h"
#include "support/standin_fixture.h"
#include "sync_fixture.h"

#include <QFile>

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>

namespace velora::sync::testing {
namespace {

struct Terminal {
    std::shared_ptr<db::ConnectionPool> pool;
    std::unique_ptr<backend::BackendClient> client;
    std::unique_ptr<OutboxUploader> uploader;
    std::unique_ptr<Puller> puller;
};

class TwoTerminalsTest : public velora::testing::StandinFixture<SyncDbTest> {
protected:
    void SetUp() override {
        StandinFixture::SetUp();
        ASSERT_TRUE(QFile::copy(velora::testing::migratedTemplate(), path(QStringLiteral("b.db"))));

        auto first = makeClient(QStringLiteral("a"));
        createOwnerPharmacy(*first);
        auto second = makeClient(QStringLiteral("b"));
        await(second->signInWithPassword(kOwnerEmail, kOwnerPassword));
        m_terminals[0] = terminal(sharedPool(), std::move(first), QStringLiteral("t-1"));
        m_terminals[1] = terminal(velora::testing::openPool(path(QStringLiteral("b.db"))),
                                  std::move(second), QStringLiteral("t-2"));
        m_pharmacyId = standinFirstId("pharmacies");
    }
    void TearDown() override {
        m_terminals[1].puller.reset();
        m_terminals[1].uploader.reset();
        if (m_terminals[1].pool) {
            await(m_terminals[1].pool->close());
        }
        StandinFixture::TearDown();
    }

    std::unique_ptr<backend::BackendClient> makeClient(const QString& folder) {
        auto client = standinClient(m_clock, folder);
        // Signing up and in hashes a password on the stand-in: a generous
        // time-out until the terminals are set up.
        client->setTimeoutMs(10000);
        return client;
    }

    Terminal terminal(std::shared_ptr<db::ConnectionPool> pool,
                      std::unique_ptr<backend::BackendClient> client, const QString& id) {
        // Short, so that a delayed answer costs little real time.
        client->setTimeoutMs(400);
        Terminal t;
        t.pool = pool;
        OutboxUploader::Options options;
        options.terminalId = id;
        t.uploader = std::make_unique<OutboxUploader>(
            pool, std::make_shared<SupabasePushTransport>(client.get()), m_clock, options);
        t.puller = std::make_unique<Puller>(
            pool, std::make_shared<SupabasePullTransport>(client.get()), m_clock);
        t.client = std::move(client);
        return t;
    }

    QString post(Terminal& t, const QString& rowId, const QString& name) {
        auto task = db::syncedTransaction(
            *t.pool, [rowId, name, pharmacy = m_pharmacyId](db::Connection& c, const QString& txn) {
                c.exec(
                    "INSERT INTO categories (id, pharmacy_id, name, created_at, updated_at) VALUES "
                    "(?, ?, ?, '2026-01-01T00:00:00.000Z', '2026-01-01T00:00:00.000Z') ON "
                    "CONFLICT (id) DO UPDATE SET name = excluded.name",
                    {rowId, pharmacy, name});
                return txn;
            });
        return await(std::move(task));
    }

    void step(Terminal& t) {
        try {
            await(t.uploader->drain());
        } catch (...) {
        }
        try {
            await(t.puller->run());
        } catch (...) {
        }
    }

    std::int64_t countIn(Terminal& t, const std::string& sql) {
        return await(t.pool->read([sql](db::Connection& c) {
            const auto v = c.queryValue(sql);
            return v && std::holds_alternative<std::int64_t>(*v) ? std::get<std::int64_t>(*v) : -1;
        }));
    }

    std::set<QString> quarantined(Terminal& t, std::set<QString>* rows = nullptr) {
        auto list = await(t.pool->read([](db::Connection& c) {
            std::vector<QString> payloads;
            auto s = c.prepare("SELECT payload FROM sync_failures");
            while (s.step()) {
                payloads.push_back(s.columnText(0));
            }
            return payloads;
        }));
        std::set<QString> ids;
        for (const QString& payload : list) {
            const json parsed = json::parse(payload.toStdString());
            ids.insert(QString::fromStdString(parsed["txn_id"].get<std::string>()));
            if (rows) {
                for (const json& op : parsed["ops"]) {
                    rows->insert(QString::fromStdString(op["pk"].get<std::string>()));
                }
            }
        }
        return ids;
    }

    std::map<QString, std::int64_t> sequences(Terminal& t) {
        return await(t.pool->read([](db::Connection& c) {
            std::map<QString, std::int64_t> out;
            auto s = c.prepare("SELECT id, sync_seq FROM categories");
            while (s.step()) {
                out[s.columnText(0)] = s.columnIntOrNull(1).value_or(-1);
            }
            return out;
        }));
    }

    std::optional<QString> heldIn(Terminal& t) {
        return await(t.pool->read([](db::Connection& c) {
            auto v = c.queryValue("SELECT value FROM device_state WHERE id = 'sync_pull_held'");
            return v && std::holds_alternative<QString>(*v)
                       ? std::optional<QString>(std::get<QString>(*v))
                       : std::nullopt;
        }));
    }
    QString nameIn(Terminal& t, const QString& id) {
        return await(t.pool->read([id](db::Connection& c) {
            auto v = c.queryValue("SELECT name FROM categories WHERE id = ?", {id});
            return v && std::holds_alternative<QString>(*v) ? std::get<QString>(*v) : QString();
        }));
    }
    std::int64_t backendSeq(const QString& id) {
        for (const json& row : m_standin->store().rows("categories")) {
            if (row["id"] == id.toStdString()) {
                return row["sync_seq"].get<std::int64_t>();
            }
        }
        return -3;
    }
    void drain(Terminal& t) { await(t.uploader->drain()); }
    void pull(Terminal& t) { await(t.puller->run()); }

    Terminal m_terminals[2];
    QString m_pharmacyId;
};

// Terminal A's change to R is applied but its answer is lost; the next pull
// carries R and holds it back because the change is still queued; the retry
// answers already_applied. The hold used to stay for ever and R kept its old
// sync_seq, since the cursor had moved past it.
TEST_F(TwoTerminalsTest, ALostAcknowledgementBringsTheHeldRowBack) {
    Terminal& a = m_terminals[0];
    const QString r = QStringLiteral("row-r");
    post(a, r, QStringLiteral("first"));
    drain(a);
    pull(a);
    post(a, r, QStringLiteral("second"));
    m_standin->loseNextAnswer("fn_sync_push");
    EXPECT_EQ(await(a.uploader->drain()).status, DrainStatus::retryLater);
    pull(a);
    ASSERT_TRUE(heldIn(a)) << "the pull held R back behind its queued change";
    const DrainReport retry = await(a.uploader->drain());
    EXPECT_EQ(retry.alreadyApplied, 1);
    EXPECT_FALSE(heldIn(a));
    EXPECT_EQ(sequences(a).at(r), backendSeq(r));
    EXPECT_EQ(nameIn(a, r), QStringLiteral("second"));
}

// The same window with terminal B editing R inside it, before and after A's
// pull: A ends with B's edit and the backend's sync_seq.
TEST_F(TwoTerminalsTest, AnEditFromTheOtherTerminalInsideTheWindowArrives) {
    Terminal& a = m_terminals[0];
    Terminal& b = m_terminals[1];
    for (const bool beforeThePull : {false, true}) {
        const QString r = beforeThePull ? QStringLiteral("row-early") : QStringLiteral("row-late");
        post(a, r, QStringLiteral("a1"));
        drain(a);
        pull(a);
        pull(b);
        post(a, r, QStringLiteral("a2"));
        m_standin->loseNextAnswer("fn_sync_push");
        drain(a);
        const auto edit = [&] {
            pull(b);
            post(b, r, QStringLiteral("b"));
            drain(b);
        };
        if (beforeThePull) {
            edit();
        }
        pull(a);
        ASSERT_TRUE(heldIn(a));
        if (!beforeThePull) {
            edit();
        }
        drain(a);
        EXPECT_FALSE(heldIn(a));
        pull(a);
        EXPECT_EQ(nameIn(a, r), QStringLiteral("b")) << beforeThePull;
        EXPECT_EQ(sequences(a).at(r), backendSeq(r)) << beforeThePull;
        EXPECT_FALSE(heldIn(a));
    }
}

TEST_F(TwoTerminalsTest, NothingIsLostOrDoubledUnderFaults) {
    using Fault = standin::BackendStandin::Fault;
    std::vector<QString> posted;
    std::set<QString> fatal;
    constexpr int kSeeds = 20;
    for (int seed = 1; seed <= kSeeds; ++seed) {
        std::mt19937 random(static_cast<unsigned>(seed));
        for (int round = 0; round < 6; ++round) {
            const int which = static_cast<int>(random() % 2);
            Terminal& t = m_terminals[which];
            const QString rowId = QStringLiteral("row-%1").arg(random() % 8);
            posted.push_back(post(t, rowId, QStringLiteral("s%1r%2").arg(seed).arg(round)));
            switch (random() % 9) {
                case 0:
                    m_standin->loseNextAnswer("fn_sync_push");
                    break;
                case 1:
                    m_standin->dropNext("fn_sync_push");
                    break;
                case 2:
                    if (seed % 5 == 0) {  // a wait past the client's time-out costs real time
                        m_standin->delayNext("fn_sync_push", 700);
                    }
                    break;
                case 3:
                    m_standin->refuseNext("fn_sync_push", "23514", "check constraint refused", 400);
                    fatal.insert(posted.back());
                    break;
                case 4:
                    m_standin->refuseNext("fn_sync_push", "40001", "serialization failure", 500);
                    break;
                case 5:
                    m_standin->injectNext("fn_sync_pull", Fault{Fault::rewind, "", "", 0});
                    break;
                case 6:
                    m_standin->injectNext("fn_sync_pull", Fault{Fault::noAdvance, "", "", 0});
                    break;
                case 7:
                    m_standin->loseNextAnswer("fn_sync_pull");
                    break;
                default:
                    break;
            }
            step(t);
        }
        // In every seed, a lost acknowledgement with a pull inside its window
        // (the retry comes with the next step of that terminal).
        Terminal& t = m_terminals[seed % 2];
        posted.push_back(post(t, QStringLiteral("row-%1").arg(random() % 8),
                              QStringLiteral("s%1lost").arg(seed)));
        m_standin->loseNextAnswer("fn_sync_push");
        step(t);
    }
    // The faults stop; both terminals settle.
    for (int i = 0; i < 40; ++i) {
        step(m_terminals[0]);
        step(m_terminals[1]);
        if (m_standin->pendingFaults() == 0 &&
            countIn(m_terminals[0], "SELECT count(*) FROM outbox") == 0 &&
            countIn(m_terminals[1], "SELECT count(*) FROM outbox") == 0) {
            break;
        }
    }
    step(m_terminals[0]);
    step(m_terminals[1]);

    std::set<QString> heldRows;
    std::set<QString> held = quarantined(m_terminals[0], &heldRows);
    for (const QString& id : quarantined(m_terminals[1], &heldRows)) {
        held.insert(id);
    }
    std::map<QString, int> applied;
    for (const std::string& id : m_standin->store().appliedTransactions()) {
        ++applied[QString::fromStdString(id)];
    }
    for (const QString& txn : posted) {
        const int onBackend = applied.contains(txn) ? applied[txn] : 0;
        EXPECT_LE(onBackend, 1) << txn.toStdString();
        EXPECT_NE(onBackend == 1, held.contains(txn)) << txn.toStdString();
    }
    // The scripted refusals were aimed at the next push, which may have been
    // another terminal's or a retry, and a busy machine can make a client
    // give up on a refusal's answer before it arrives (the retry then goes
    // through, as after any lost answer). Two terminals may also both create
    // a row before either has pulled the other's, and the backend refuses the
    // second. Whatever the timing, the terminals hold exactly the
    // transactions the backend refused for good and never applied.
    std::set<QString> refusedForGood;
    std::size_t scriptedContentRefusals = 0;
    for (const auto& refused : m_standin->refusedPushes()) {
        const QString id = QString::fromStdString(refused.txnId);
        if (refused.scripted && refused.code == "23514") {
            ++scriptedContentRefusals;
        }
        if (isFatalRejection(QString::fromStdString(refused.code),
                             QString::fromStdString(refused.message)) &&
            !applied.contains(id)) {
            refusedForGood.insert(id);
        }
    }
    EXPECT_EQ(QStringList(held.begin(), held.end()),
              QStringList(refusedForGood.begin(), refusedForGood.end()));
    EXPECT_EQ(scriptedContentRefusals, fatal.size());
    EXPECT_FALSE(fatal.empty());
    EXPECT_GT(applied.size(), posted.size() / 2);
    EXPECT_EQ(countIn(m_terminals[0], "SELECT count(*) FROM outbox"), 0);
    EXPECT_EQ(countIn(m_terminals[1], "SELECT count(*) FROM outbox"), 0);
    EXPECT_FALSE(heldIn(m_terminals[0]));
    EXPECT_FALSE(heldIn(m_terminals[1]));

    std::map<QString, std::int64_t> backend;
    for (const json& row : m_standin->store().rows("categories")) {
        backend[QString::fromStdString(row["id"].get<std::string>())] =
            row["sync_seq"].get<std::int64_t>();
    }
    const auto a = sequences(m_terminals[0]);
    const auto b = sequences(m_terminals[1]);
    for (const auto& [id, seq] : backend) {
        if (heldRows.contains(id)) {
            continue;
        }
        EXPECT_EQ(a.contains(id) ? a.at(id) : -2, seq) << id.toStdString();
        EXPECT_EQ(b.contains(id) ? b.at(id) : -2, seq) << id.toStdString();
    }
}

// A row changed on the backend behind terminal B's back is found by verify
// (the held transaction B keeps does not defer the check), survives the
// second look, and the rebuild brings B back to the backend's figures while
// the held transaction's row stays.
TEST_F(TwoTerminalsTest, ARowChangedBehindATerminalsBackIsFoundAndRebuilt) {
    Terminal& a = m_terminals[0];
    Terminal& b = m_terminals[1];
    post(a, QStringLiteral("cat-1"), QStringLiteral("أدوية"));
    post(a, QStringLiteral("cat-2"), QStringLiteral("مستلزمات"));
    drain(a);
    pull(a);
    pull(b);
    // B's own transaction is refused for good and held.
    post(b, QStringLiteral("held-1"), QStringLiteral("محجوز"));
    m_standin->refuseNext("fn_sync_push", "23514", "check constraint refused", 400);
    drain(b);
    ASSERT_EQ(quarantined(b).size(), 1u);
    QuarantineReporter reporter(b.pool, std::make_shared<SupabaseQuarantineSink>(b.client.get()),
                                QStringLiteral("t-2"));
    EXPECT_EQ(await(reporter.run()).reported, 1);
    EXPECT_EQ(m_standin->store().rows("sync_quarantine").size(), 1u);
    pull(b);
    EXPECT_EQ(countIn(b, "SELECT count(*) FROM sync_quarantine"), 1);

    std::shared_ptr<Puller> puller(b.puller.get(), [](Puller*) {});
    auto source = std::make_shared<SupabaseChecksumSource>(b.client.get());
    ChecksumVerifier verifier(b.pool, source, m_clock, [puller] { return puller->run(); });
    const DivergenceReport before = await(verifier.verify());
    ASSERT_EQ(before.verdict, DivergenceVerdict::match) << before.toString().toStdString();
    EXPECT_GE(before.tablesCompared, 39);

    ASSERT_TRUE(
        m_standin->store().changeBehindTheBacks("categories", "cat-1", "name", "أدوية ومستحضرات"));
    LogCapture log;
    const DivergenceReport found = await(verifier.verify());
    ASSERT_EQ(found.verdict, DivergenceVerdict::diverged) << found.toString().toStdString();
    ASSERT_EQ(found.deltas.size(), 1u);
    EXPECT_EQ(found.deltas[0].table, QStringLiteral("categories"));
    EXPECT_TRUE(log.contains(QStringLiteral("Checksum mismatch, pulling before a second look")));
    // What the shift opening reads: the stored divergence, stale while the
    // backend cannot be asked.
    m_standin->dropNext("fn_sync_checksum");
    const DivergenceReport offline = await(verifier.verify());
    EXPECT_EQ(offline.verdict, DivergenceVerdict::diverged);
    EXPECT_TRUE(offline.stale);

    ResyncService resync(b.pool, puller, source);
    const ResyncOutcome outcome = await(resync.run());
    ASSERT_EQ(outcome.status, ResyncStatus::rebuilt) << outcome.toString().toStdString();
    EXPECT_EQ(nameIn(b, QStringLiteral("cat-1")), QStringLiteral("أدوية ومستحضرات"));
    EXPECT_EQ(nameIn(b, QStringLiteral("held-1")), QStringLiteral("محجوز"))
        << "the held transaction's row is still there";
    EXPECT_FALSE(await(verifier.storedReport()));
    const DivergenceReport after = await(verifier.verify());
    EXPECT_EQ(after.verdict, DivergenceVerdict::match) << after.toString().toStdString();
}

// A transaction too large to write out on the UI thread, and pages too large
// to read there, cross from one terminal to the other whole and unchanged.
TEST_F(TwoTerminalsTest, ALargeTransactionCrossesWhole) {
    for (Terminal& t : m_terminals) {
        t.client->setTimeoutMs(30000);
    }
    constexpr int kRows = 2500;
    Terminal& a = m_terminals[0];
    await(db::syncedTransaction(
        *a.pool, [pharmacy = m_pharmacyId](db::Connection& c, const QString&) {
            for (int i = 0; i < kRows; ++i) {
                c.exec(
                    "INSERT INTO categories (id, pharmacy_id, name, note, sort_order, created_at, "
                    "updated_at) VALUES (?, ?, ?, ?, ?, '2026-01-01T00:00:00.000Z', "
                    "'2026-01-01T00:00:00.000Z')",
                    {QStringLiteral("big-%1").arg(i, 5, 10, QLatin1Char('0')), pharmacy,
                     QStringLiteral("صنف %1").arg(i), QStringLiteral("ملاحظة \"%1\"\n").arg(i),
                     std::int64_t{i}});
            }
        }));
    const DrainReport sent = await(a.uploader->drain());
    EXPECT_EQ(sent.status, DrainStatus::drained);
    EXPECT_EQ(sent.applied, 1);
    EXPECT_EQ(sent.appliedOps, kRows);

    Terminal& b = m_terminals[1];
    const PullReport pulled = await(b.puller->run());
    EXPECT_EQ(pulled.status, PullStatus::synced);
    EXPECT_GE(pulled.pages, 2);
    const auto rowsOf = [this](Terminal& t) {
        return await(t.pool->read([](db::Connection& c) {
            std::vector<std::vector<QString>> rows;
            auto s = c.prepare(
                "SELECT id, name, note, sort_order FROM categories WHERE id GLOB 'big-*' ORDER BY "
                "id");
            while (s.step()) {
                rows.push_back({s.columnText(0), s.columnText(1), s.columnText(2),
                                QString::number(s.columnInt(3))});
            }
            return rows;
        }));
    };
    const auto there = rowsOf(b);
    ASSERT_EQ(there.size(), static_cast<std::size_t>(kRows));
    EXPECT_EQ(there, rowsOf(a));
}

}  // namespace
}  // namespace velora::sync::testing
