// The derived sync state and its badge, alone and through the providers of
// the open database against the stand-in on loopback.
#include "core/backend/backend_client.h"
#include "core/providers/provider_container.h"
#include "core/session/root_providers.h"
#include "core/session/session_providers.h"
#include "core/sync/sync_providers.h"
#include "support/standin_fixture.h"
#include "sync_fixture.h"

#include <gtest/gtest.h>

namespace velora::sync::testing {
namespace {

DrainReport drain(DrainStatus status) {
    DrainReport report;
    report.status = status;
    return report;
}

// running and the report are independent: pull(true, PullStatus::synced) is a pull in progress
// that already carries a report, as the cases below need.
PullActivity pull(bool running, std::optional<PullStatus> status) {
    PullActivity activity;
    activity.running = running;
    if (status) {
        activity.report = PullReport{*status, 1, 0, 0, std::nullopt, std::nullopt, std::nullopt};
    }
    return activity;
}

// The rows pin which condition wins. A held row beats the rest; with both sides on retryLater,
// three queued rows still show offline; once the server was reached, a running pull or queued rows
// show syncing, unless the last drain had no session.
TEST(SyncStateTest, BadgeFollowsItsPriorities) {
    struct Case {
        // Printed when a check fails, to name the row of the table.
        const char* what;
        std::optional<DrainStatus> drain;
        std::optional<PullActivity> pull;
        std::int64_t pending;
        std::int64_t held;
        SyncBadge badge;
    };
    const Case cases[] = {
        {"nothing finished yet", std::nullopt, std::nullopt, 0, 0, SyncBadge::offline},
        {"nothing finished, one held", std::nullopt, std::nullopt, 0, 1, SyncBadge::blocked},
        {"held wins over everything", DrainStatus::drained, pull(true, PullStatus::synced), 4, 1,
         SyncBadge::blocked},
        {"idle drain, no pull yet", DrainStatus::idle, std::nullopt, 0, 0, SyncBadge::synced},
        {"both retry later, rows queued", DrainStatus::retryLater,
         pull(false, PullStatus::retryLater), 3, 0, SyncBadge::offline},
        {"a pull runs, all else settled", DrainStatus::idle, pull(true, PullStatus::synced), 0, 0,
         SyncBadge::syncing},
        {"rows queued after a drained pass", DrainStatus::drained, pull(false, PullStatus::synced),
         2, 0, SyncBadge::syncing},
        {"rows queued before any drain", std::nullopt, pull(false, PullStatus::synced), 2, 0,
         SyncBadge::syncing},
        // Nothing uploads without a session: the rows wait, nothing syncs.
        {"rows queued, last drain had no session", DrainStatus::noSession,
         pull(false, PullStatus::synced), 2, 0, SyncBadge::pending},
        {"no tenant reaches nobody", DrainStatus::noSession, pull(false, PullStatus::noTenant), 0,
         0, SyncBadge::offline},
        {"an incomplete pull reached the server", std::nullopt, pull(false, PullStatus::incomplete),
         0, 0, SyncBadge::synced},
    };
    for (const Case& c : cases) {
        // An absent drain has to stay nullopt. A default report would stand for a pass that has
        // finished, and the first case would no longer test the state before it.
        const std::optional<DrainReport> last =
            c.drain ? std::optional<DrainReport>(drain(*c.drain)) : std::nullopt;
        const SyncState state = SyncState::derive(last, c.pull, SyncCursor{}, c.pending, c.held);
        EXPECT_EQ(state.badge(), c.badge) << c.what;
    }
    // A flag of its own, because the offline badge alone does not tell a missing tenant from a
    // lost connection.
    EXPECT_TRUE(
        SyncState::derive(std::nullopt, pull(false, PullStatus::noTenant), {}, 0, 0).noTenant);

    const std::pair<SyncBadge, const char*> texts[] = {
        {SyncBadge::synced, "متزامن"},         {SyncBadge::offline, "بدون اتصال — العمل مستمر"},
        {SyncBadge::syncing, "جارٍ المزامنة"},  {SyncBadge::pending, "بانتظار الرفع"},
        {SyncBadge::blocked, "عمليات موقوفة"},
    };
    for (const auto& [badge, text] : texts) {
        // The literals are UTF-8 bytes, so they are decoded explicitly before the comparison.
        EXPECT_EQ(syncBadgeText(badge), QString::fromUtf8(text));
    }
}

// Goes through the four situations of the cursor: neither time set, a push alone, a later pull, a
// later push. With the pull at 10:01:00, moving the push from 10:00:00 to 10:01:01 makes the push
// the latest contact.
TEST(SyncStateTest, LastServerContactIsTheLaterOfPullAndPush) {
    const QDateTime early =
        QDateTime::fromString(QStringLiteral("2026-03-01T10:00:00.000Z"), Qt::ISODateWithMs);
    const QDateTime late = early.addSecs(60);
    SyncCursor cursor;
    EXPECT_EQ(cursor.lastServerContactAt(), std::nullopt);
    cursor.pushedAt = early;
    EXPECT_EQ(cursor.lastServerContactAt(), early) << "never pulled";
    cursor.pulledAt = late;
    EXPECT_EQ(cursor.lastServerContactAt(), late);
    cursor.pushedAt = late.addSecs(1);
    EXPECT_EQ(cursor.lastServerContactAt(), late.addSecs(1));
    // No drain or pull report is given, so firstPullDone and the contact time can come from the
    // cursor alone.
    const SyncState state = SyncState::derive(std::nullopt, std::nullopt, cursor, 0, 0);
    EXPECT_TRUE(state.firstPullDone);
    EXPECT_EQ(state.lastServerContactAt, late.addSecs(1));
}

// The providers of one open database over a signed-in owner on the stand-in.
class SyncProvidersTest : public velora::testing::StandinFixture<SyncDbTest> {
protected:
    void SetUp() override {
        StandinFixture::SetUp();
        m_client = standinClient(m_clock);
        createOwnerPharmacy(*m_client);
        // Written before the container exists, so the terminal id is already stored when a
        // provider first loads it.
        setState(QStringLiteral("terminal_id"), QStringLiteral("t-1"));
        // Providers that are not overridden build on these three, so the schedulers and the sync
        // state share one pool, one client and one clock. The client and the clock are passed by
        // address and must outlive the container.
        m_container = std::make_unique<ProviderContainer>(std::vector<ProviderOverride>{
            databaseProvider.overrideWithValue(sharedPool()),
            supabaseProvider.overrideWithValue(m_client.get()),
            clockProvider.overrideWithValue(&m_clock),
        });
    }
    void TearDown() override {
        // Destroyed before the base fixture is taken down, while the client, the clock and the
        // pool its providers use still exist.
        m_container.reset();
        StandinFixture::TearDown();
    }
    SyncState syncState() { return m_container->read(syncStateProvider); }
    // The first read of the provider also starts the scheduler. If a pull is already running, the
    // call joins it and returns that pull's report.
    PullReport pullNow() {
        auto scheduler = m_container->read(pullSchedulerProvider);
        return await(scheduler->pullNow());
    }

    std::unique_ptr<ProviderContainer> m_container;
};

TEST_F(SyncProvidersTest, TheBadgeFollowsTheEngine) {
    EXPECT_EQ(syncState().badge(), SyncBadge::offline) << "before any drain or pull";
    // Both schedulers start when first read, with their first turn due at
    // once. The upload's empty outbox is an idle pass: the server was reached.
    m_container->read(pullSchedulerProvider)->stop();  // the pull comes later
    // The first turn is due at once, but it runs when the test clock moves.
    m_clock.advance(1);
    // The drain and the update of the state finish on later turns of the event loop, so the state
    // is read repeatedly instead of once.
    ASSERT_TRUE(spinUntil([this] { return syncState().reachedServer; }));
    EXPECT_EQ(syncState().badge(), SyncBadge::synced);

    // An unresolved row in sync_failures counts as held. The plain write through the pool is
    // enough to refresh the state; the test invalidates nothing by hand.
    await(m_pool->write([](db::Connection& c) {
        c.exec(
            "INSERT INTO sync_failures (id, op, target_table, target_id, sqlstate, message, "
            "payload, created_at) VALUES ('f1', 'insert', 'categories', 'c1', '23514', 'no', "
            "'{}', '2026-03-01T10:00:00.000Z')");
    }));
    ASSERT_TRUE(spinUntil([this] { return syncState().held == 1; }));
    EXPECT_EQ(syncState().badge(), SyncBadge::blocked);
    // Resolving keeps the row in the table and takes it out of the held count.
    await(m_pool->write([](db::Connection& c) {
        c.exec("UPDATE sync_failures SET resolved_at = '2026-03-01T11:00:00.000Z'");
    }));
    ASSERT_TRUE(spinUntil([this] { return syncState().held == 0; }));

    // The idle upload pass counted as reaching the server, but the first pull is tracked
    // separately and is still open.
    EXPECT_FALSE(syncState().firstPullDone);
    // stop() ended the timed loop of the pull scheduler; a pull asked for directly still runs.
    EXPECT_EQ(pullNow().status, PullStatus::synced);
    ASSERT_TRUE(spinUntil([this] { return syncState().firstPullDone; }));
    EXPECT_EQ(syncState().badge(), SyncBadge::synced);
    EXPECT_TRUE(syncState().lastServerContactAt.has_value());
}

// A proxy's page in place of the push's answer: counted, and the sync state
// names the transaction that keeps failing and its code.
TEST_F(SyncProvidersTest, AnUnreadablePushAnswerShowsInTheSyncState) {
    using Fault = standin::BackendStandin::Fault;
    m_container->read(pullSchedulerProvider)->stop();
    const QString txn = postCategory(QStringLiteral("c1"), QStringLiteral("one"));
    // Set before the kick, so that the push of the transaction captured above is the call that
    // meets the fault.
    m_standin->injectNext("fn_sync_push", Fault{Fault::notJson, "", "", 0});
    const DrainReport report = await(m_container->read(uploadSchedulerProvider)->kick());
    // A page that is not JSON does not say what became of the push, so the drain reports
    // retryLater and the transaction stays known as failing, with one attempt so far.
    EXPECT_EQ(report.status, DrainStatus::retryLater);
    EXPECT_TRUE(report.error->contains(QStringLiteral("not JSON"))) << report.error->toStdString();
    // The state may follow the end of the drain by some turns, so the test waits for the field
    // before it dereferences it.
    ASSERT_TRUE(spinUntil([this] { return syncState().failingUpload.has_value(); }));
    const FailingUpload failing = *syncState().failingUpload;
    EXPECT_EQ(failing.txnId, txn);
    EXPECT_EQ(failing.code, QStringLiteral("UNREADABLE_ANSWER"));
    EXPECT_EQ(failing.attempts, 1);
}

// The pull's activity is a stream of events; one who starts reading after
// the pull ended still sees how it ended.
TEST_F(SyncProvidersTest, ALateReaderGetsTheLatestPullActivity) {
    EXPECT_EQ(pullNow().status, PullStatus::synced);
    // Shows that nobody has read the activity provider yet, so the value below cannot come from
    // having listened during the pull. A call to syncState() before this line could create the
    // provider and spoil the check.
    EXPECT_FALSE(m_container->contains(pullActivityProvider));
    const AsyncValue<PullActivity> latest = m_container->read(pullActivityProvider);
    // Checked straight after the first read, with no turn of the event loop between: the latest
    // activity has to be there at once.
    ASSERT_TRUE(latest.hasValue());
    EXPECT_FALSE(latest.value().running);
    ASSERT_TRUE(latest.value().report);
    EXPECT_EQ(latest.value().report->status, PullStatus::synced);
    EXPECT_TRUE(syncState().reachedServer);
}

// Synced pulls report the position at most every 900 s: one at the first,
// none ten minutes later, the next fifteen minutes after the first.
TEST_F(SyncProvidersTest, SyncedPullsReportThePositionEveryFifteenMinutes) {
    // The reporter needs the terminal id, which loads like any watched value.
    auto id =
        m_container->listen(terminalIdProvider, [](const AsyncValue<std::optional<QString>>&) {});
    // The value is asynchronous and optional. valueOr covers the time while it loads and has_value
    // a missing id; a pull made before both are settled could pass without a report.
    ASSERT_TRUE(spinUntil([this] {
        return m_container->read(terminalIdProvider).valueOr(std::nullopt).has_value();
    }));
    const auto reports = [this] { return m_standin->requestCount("fn_report_sync_position"); };
    EXPECT_EQ(pullNow().status, PullStatus::synced);
    ASSERT_TRUE(spinUntil([&] { return reports() == 1; }));

    // 600 s after the first report, which is short of the 900 s.
    m_clock.advance(600000);
    EXPECT_EQ(pullNow().status, PullStatus::synced);
    // 600000 + 300000 = 900000 ms since the first report, so exactly 900 s already counts as due.
    m_clock.advance(300000);
    EXPECT_EQ(pullNow().status, PullStatus::synced);
    // The wait ends at two or more and the next line asks for exactly two, so a surplus report
    // that has arrived fails the test instead of hanging it.
    ASSERT_TRUE(spinUntil([&] { return reports() >= 2; }));
    EXPECT_EQ(reports(), 2);
}

// The review list follows held rows as they come and are resolved.
TEST_F(SyncProvidersTest, TheReviewListFollowsTheHeldRows) {
    auto kept = m_container->listen(quarantineForReviewProvider,
                                    [](const AsyncValue<std::vector<QuarantinedTransaction>>&) {});
    // Gives an empty list while the provider is still loading as well.
    const auto listed = [this] {
        return m_container->read(quarantineForReviewProvider)
            .valueOr(std::vector<QuarantinedTransaction>{});
    };
    // Needed before the check for an empty list, which would otherwise pass merely because nothing
    // had loaded.
    ASSERT_TRUE(
        spinUntil([this] { return m_container->read(quarantineForReviewProvider).hasValue(); }));
    EXPECT_TRUE(listed().empty());
    await(m_pool->write([](db::Connection& c) {
        c.exec(
            "INSERT INTO sync_failures (id, sqlstate, message, payload, created_at) VALUES ('f1', "
            "'23514', 'no', '{\"txn_id\":\"t1\",\"ops\":[]}', '2026-03-01T10:00:00.000Z')");
    }));
    ASSERT_TRUE(spinUntil([&] { return listed().size() == 1; }));
    // The transaction id comes from txn_id in the payload, not from the row's own id, which is f1.
    EXPECT_EQ(listed()[0].txnId, QStringLiteral("t1"));
    await(m_pool->write([](db::Connection& c) {
        c.exec(
            "UPDATE sync_failures SET resolved_at = '2026-03-01T11:00:00.000Z', resolution = "
            "'discarded'");
    }));
    // A resolved row stays in this list with its time set, unlike the held count in the sync
    // state, which drops it.
    ASSERT_TRUE(spinUntil([&] { return listed().size() == 1 && listed()[0].resolvedAt; }));
}

// A synced pull heals a refusal that was only a lost connection: requeued,
// uploaded by the kick that follows, and resolved.
TEST_F(SyncProvidersTest, ASyncedPullHealsAConnectionRefusal) {
    // With the timed loop stopped, the upload of the requeued transaction has to come from a kick.
    m_container->read(uploadSchedulerProvider)->stop();
    const std::string pharmacy =
        m_standin->store().rows("pharmacies").at(0)["id"].get<std::string>();
    json op = {{"seq", 1},
               {"table", "categories"},
               {"op", "insert"},
               {"pk", "cat-heal"},
               {"payload",
                {{"id", "cat-heal"},
                 {"pharmacy_id", pharmacy},
                 {"name", "مسكنات"},
                 {"created_at", "2026-01-01T00:00:00.000Z"},
                 {"updated_at", "2026-01-01T00:00:00.000Z"}}}};
    // The held row carries the whole transaction, its id, first sequence number and operations,
    // and the upload is rebuilt from this text.
    const json payload = {{"txn_id", "t-heal"}, {"first_seq", 1}, {"ops", json::array({op})}};
    // The text is captured by value, as the write runs as a task, and is bound as a parameter, so
    // its quotes need no escaping in the SQL.
    await(m_pool->write([text = QString::fromStdString(payload.dump())](db::Connection& c) {
        c.exec(
            "INSERT INTO sync_failures (id, sqlstate, message, payload, created_at, reported) "
            "VALUES ('h1', '503', 'upstream', ?, '2026-01-01T10:00:00.000Z', 1)",
            {text});
    }));
    EXPECT_EQ(pullNow().status, PullStatus::synced);
    // The transaction reaches the server first and the local row is marked reposted after that, so
    // the two are waited for separately.
    ASSERT_TRUE(spinUntil([this] { return m_standin->store().hasApplied("t-heal"); }));
    ASSERT_TRUE(spinUntil([this] {
        return value("SELECT resolution FROM sync_failures WHERE id = 'h1'") ==
               db::SqlValue(QStringLiteral("reposted"));
    }));
    // The heal also leaves its own entry in device_state.
    EXPECT_EQ(count("SELECT count(*) FROM device_state WHERE id = 'quarantine_autoheal'"), 1);
}

}  // namespace
}  // namespace velora::sync::testing
