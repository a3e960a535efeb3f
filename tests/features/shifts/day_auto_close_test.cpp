// Automatic sealing of past days, against the state holder and a test clock.

#include "features/shifts/application/day_auto_close.h"
#include "core/sync/pull_scheduler.h"
#include "core/sync/sync_providers.h"
#include "day_sweep_fixture.h"

namespace velora {
namespace {

using testing::await;

// Drives the automatic sealing of past days on the fixture's database and clock, and reads the
// result back from day_closures. The tests write shifts and cash rows by SQL, let the runs that
// the holder starts by itself come to rest, then ask for a sweep and compare its outcome with the
// stored rows. The fixture's flags decide whether a pull succeeds or hangs, and its counters tell
// how many ran, so a counter is cleared only after things have settled. The last test leaves
// sealing aside and checks how often one catch-up pulls.
class DayAutoCloseTest : public testing::DaySweepFixture {
protected:
    // Reading the provider makes the holder on first use, and that starts a run, so even a bare
    // call to this method has an effect.
    DayAutoClose& sweeper() { return m_container->read(dayAutoCloseProvider); }
    // Lets the runs that the holder starts by itself (when it is made, when
    // an input changes) come to their end.
    void settleSweeper() {
        sweeper();
        settleUntil([&] {
            // Not running is not enough, as that can also be true before the first run. The two
            // inputs must have their values and an outcome must exist before the state says
            // anything.
            return m_container->read(autoCloseTerminalProvider).hasValue() &&
                   m_container->read(settlementContextProvider).has_value() &&
                   !sweeper().state().running && sweeper().state().outcome.has_value();
        });
    }
    AutoCloseOutcome sweep() {
        // Settles first, so that the sweep asked for here is a run of its own and not one more
        // start queued behind an earlier run.
        settleSweeper();
        auto task = sweeper().sweep();
        await(std::move(task));
        const auto& state = sweeper().state();
        EXPECT_FALSE(state.running);
        EXPECT_EQ(state.error, std::nullopt);
        return state.outcome.value_or(AutoCloseOutcome{});
    }
};

// Four days in play: the 5th traded on T2, the 6th on T1, the 7th on both with T2's drawer still
// open, and the 8th on T1. Each step removes one obstacle and checks that sealing moves on exactly
// as far as the next one.
TEST_F(DayAutoCloseTest, ThisTerminalsDaysAreSealedInOrderUpToAnOpenDrawer) {
    seedOwners();
    managerClosesDays();
    secondTerminal();
    settleSweeper();
    // Cleared after settling, so that pulls made by the holder's first runs are not counted
    // against the sweeps below.
    m_catchUps = 0;
    tradedDay("a", "t1", "2026-03-06", "2026-03-06T18:00:00.000Z", "u2");
    tradedDay("b", "t1", "2026-03-07", "2026-03-07T18:00:00.000Z", "u2");
    openDrawer("c", "t2", "2026-03-07");
    tradedDay("d", "t1", "2026-03-08", "2026-03-08T18:00:00.000Z", "u2");
    // The oldest day is written last, so the order of sealing has to come from the business date
    // and not from the order of the rows.
    tradedDay("e", "t2", "2026-03-05", "2026-03-05T18:00:00.000Z");

    // The 5th was handed over on T2, which seals it: this terminal's days
    // after it wait, since days are sealed oldest first.
    const AutoCloseOutcome waiting = sweep();
    EXPECT_TRUE(waiting.closed.isEmpty());
    EXPECT_EQ(waiting.failure, std::nullopt);
    EXPECT_TRUE(closures().isEmpty()) << "the 6th is not sealed past the 5th";
    EXPECT_EQ(m_catchUps, 0) << "nothing of its own to seal, so no pull";

    // T2's seal of the 5th arrives by sync.
    sealed("2026-03-05");
    // With the 5th sealed the sweep takes the 6th and stops at the 7th. The 8th is not reached,
    // although its own drawer is closed.
    const AutoCloseOutcome outcome = sweep();
    EXPECT_EQ(outcome.closed, QList<QString>{QStringLiteral("2026-03-06")});
    EXPECT_EQ(outcome.blockedDate, QStringLiteral("2026-03-07"));
    // Stops the test if the list is empty, since the next line takes its front element.
    ASSERT_EQ(outcome.blockedBy.size(), 1);
    EXPECT_EQ(outcome.blockedBy.front().code, QStringLiteral("T2"));
    EXPECT_EQ(closures(),
              (QStringList{QStringLiteral("2026-03-05:0"), QStringLiteral("2026-03-06:0")}));
    EXPECT_EQ(value("SELECT closed_by FROM day_closures WHERE business_date = '2026-03-06'"),
              db::SqlValue(QStringLiteral("u2")))
        << "in the name of who handed the drawer over";
    EXPECT_GE(m_catchUps, 1);

    // T2 hands the 7th over: its seal is T2's, and this terminal's 8th waits
    // for it; today is never touched.
    sql(
        {"UPDATE shifts SET status = 'closed', closed_by = 'u1', closed_at = "
         "'2026-03-07T19:00:00.000Z' WHERE id = 'c'"});
    const AutoCloseOutcome next = sweep();
    EXPECT_TRUE(next.closed.isEmpty());
    // A blocked date stands for an open drawer. Waiting for another terminal's seal closes nothing
    // either, but is not reported as a block.
    EXPECT_EQ(next.blockedDate, std::nullopt);
    EXPECT_EQ(closures(),
              (QStringList{QStringLiteral("2026-03-05:0"), QStringLiteral("2026-03-06:0")}))
        << "the 7th's last drawer went on T2, which seals it first";

    sealed("2026-03-07");
    EXPECT_EQ(sweep().closed, QList<QString>{QStringLiteral("2026-03-08")});
    // The 5th and the 7th were written by the test as T2's seals; the 6th and the 8th came from
    // the sweeps.
    EXPECT_EQ(closures().size(), 4);
}

TEST_F(DayAutoCloseTest, ADayHandedOverBeforeARestartIsSealedAtTheNextStartWithoutAHandOver) {
    seedOwners();
    managerClosesDays();
    tradedDay("a", "t1", "2026-03-09", "2026-03-09T18:00:00.000Z", "u2");
    // The program starts again: the holder is read as the root reads it at
    // start-up, and no hand-over or switch asks it for anything.
    sweeper();
    // Waits for the stored row and does not use the sweep helper, which would start a run itself
    // and hide whether the holder does so unasked.
    settleUntil([&] { return closures() == QStringList{QStringLiteral("2026-03-09:0")}; });
    EXPECT_EQ(closures(), QStringList{QStringLiteral("2026-03-09:0")});
    // This counts the sweeps that a hand-over asks for; zero shows that the seal came from the
    // holder's own start.
    EXPECT_EQ(m_sweeps, 0);

    // The business day moves on: the next boundary starts a run by itself.
    tradedDay("b", "t1", "2026-03-10", "2026-03-10T18:00:00.000Z", "u2");
    // Five minutes past midnight makes the 10th a past day. Moving the clock is the only thing the
    // test does to set off this run.
    m_clock.advanceTo(QDateTime(QDate(2026, 3, 11), QTime(0, 5)));
    settleUntil([&] { return closures().size() == 2; });
    EXPECT_EQ(closures().last(), QStringLiteral("2026-03-10:0"));
}

TEST_F(DayAutoCloseTest, NothingIsSealedOfflineWithTheSwitchOffOrWithoutTheAccountsRight) {
    seedOwners();
    managerClosesDays();
    settleSweeper();
    tradedDay("a", "t1", "2026-03-06", "2026-03-06T18:00:00.000Z", "u2");
    // One obstacle per case: `arrange` puts it in place and `restore` takes it away before the
    // next case. The rest is what the sweep should report: the days held back, whether there is a
    // failure text, and the number of pulls.
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::function<void()> restore;
        QList<QString> held;
        bool failure;
        int catchUps;
    };
    // The three obstacles stop the sweep at different points. Offline, one pull is tried and the
    // day is held. Without the right, the day is held with a failure and no pull is tried. With
    // the switch off, not even a held day is reported.
    const Case cases[] = {
        {"the backend cannot be reached", [] {}, [] {}, {QStringLiteral("2026-03-06")}, false, 1},
        {"the account signed in here may not close a day",
         [&] {
             sql({"UPDATE profiles SET role = 'pharmacist' WHERE id = 'acct'"});
             // The changed role reaches the permission check only after a while; without this wait
             // the sweep could still run with the old right.
             settleUntil([&] { return !accountCan(Permission::closeDay); });
         },
         [&] {
             sql({"UPDATE profiles SET role = 'owner' WHERE id = 'acct'"});
             settleUntil([&] { return accountCan(Permission::closeDay); });
         },
         {QStringLiteral("2026-03-06")},
         true,
         0},
        {"the device's switch is off",
         [&] {
             auto off = sweeper().designateHere(false);
             await(std::move(off));
             // The switch is read through a provider that may be loading, so the value is looked
             // at only once there is one.
             settleUntil([&] {
                 const auto v = m_container->read(autoCloseTerminalProvider);
                 return v.hasValue() && !v.value();
             });
         },
         [&] {
             auto on = sweeper().designateHere(true);
             await(std::move(on));
             settleUntil([&] {
                 const auto v = m_container->read(autoCloseTerminalProvider);
                 return v.hasValue() && v.value();
             });
         },
         {},
         false,
         0},
    };
    // Offline throughout, so that the runs a restored input starts write nothing either.
    m_reachable = false;
    // Every case undoes its own change, and the day stays unsealed throughout, so each one meets
    // the same single day, the 6th.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        settleSweeper();
        // Cleared after settling because arranging a case can itself start runs that pull.
        m_catchUps = 0;
        const AutoCloseOutcome outcome = sweep();
        EXPECT_TRUE(outcome.closed.isEmpty());
        EXPECT_EQ(outcome.held, c.held);
        EXPECT_EQ(outcome.failure.has_value(), c.failure);
        if (c.failure) {
            // The failure speaks of the account signed in here and not of the person who handed
            // the drawer over.
            EXPECT_EQ(*outcome.failure, DayClosureFailure::closeSessionAccount().message());
        }
        EXPECT_EQ(m_catchUps, c.catchUps) << "no pull for a seal that cannot be written";
        EXPECT_EQ(count("SELECT count(*) FROM day_closures"), 0);
        c.restore();
    }
    // The switch is stored as the terminal's id and not as a yes or no, so turning it off and on
    // again has to bring back t1.
    EXPECT_EQ(value("SELECT value FROM device_state WHERE id = 'auto_close_day'"),
              db::SqlValue(QStringLiteral("t1")));
    m_reachable = true;
    const AutoCloseOutcome last = sweep();
    // Sealed by this sweep, or by the run the restored switch started just before it.
    EXPECT_EQ(last.held, QList<QString>{});
    EXPECT_EQ(closures(), QStringList{QStringLiteral("2026-03-06:0")});
}

TEST_F(DayAutoCloseTest, RunsNeverOverlapAStartDuringARunIsOneMoreAfterIt) {
    seedOwners();
    settleSweeper();
    m_catchUps = 0;
    tradedDay("a", "t1", "2026-03-06", "2026-03-06T18:00:00.000Z");
    // Being unreachable keeps the day unsealed after the first run, so the run that follows still
    // has something to pull for and can be counted.
    m_reachable = false;
    // Holds the first run inside its pull, so that the starts below are certain to fall in the
    // middle of it.
    m_holdPulls = true;
    auto first = sweeper().sweep();
    settleUntil([&] { return m_pulling == 1; });
    // Three more starts while the first one pulls: a hand-over, a change of
    // the switch, another hand-over.
    auto second = sweeper().sweep();
    // Writes the switch directly to the table, so this start comes from a changed input and not
    // from a call.
    sql({"INSERT INTO device_state (id, value) VALUES ('auto_close_day', 't1')"});
    auto third = sweeper().sweep();
    // Gives a second pull time to begin if the starts were not held back; checking at once would
    // prove nothing.
    testing::drainEvents(20);
    EXPECT_EQ(m_pulling, 1);
    m_holdPulls = false;
    // The hold is lifted before the waiting pull is let go, so the run that follows does not get
    // stuck in the same place.
    m_release.start(0);
    await(std::move(first));
    await(std::move(second));
    await(std::move(third));
    EXPECT_EQ(m_mostPulling, 1) << "never two catch-ups at once";
    // Four starts in all, three calls and one change of the switch, end in two pulls: the starts
    // that came during the run are merged into one.
    EXPECT_EQ(m_catchUps, 2) << "the run and one more after it";
    EXPECT_FALSE(sweeper().state().running);
}

TEST_F(DayAutoCloseTest, ACashiersHandOverAloneLeavesTheDayUnsealed) {
    seedOwners();
    settleSweeper();
    m_catchUps = 0;
    openShift();
    const std::string id = m_container->read(openShiftProvider).value()->id.toStdString();
    sql({cashRow(id.c_str(), "t1", "2026-03-10", 4000)});
    // Eight in the morning of the 11th makes the 10th a past day while its drawer is still open.
    m_clock.advanceTo(QDateTime(QDate(2026, 3, 11), QTime(8, 0)));
    // The business date follows the clock through a provider, so the drawer is handed over only
    // once the new day has arrived there.
    settleUntil([&] { return m_container->read(businessDateProvider) == u"2026-03-11"; });

    auto handOver = action().close(std::nullopt, std::nullopt);
    // The hand-over must succeed by itself; the missing right to close a day may stop the seal but
    // not the drawer.
    ASSERT_TRUE(await(std::move(handOver))) << "the drawer is handed over all the same";
    const AutoCloseOutcome outcome = sweep();
    EXPECT_TRUE(outcome.closed.isEmpty());
    EXPECT_EQ(outcome.failure, DayClosureFailure::closeSessionAccount().message())
        << "the cashier who handed the day over may not close it";
    EXPECT_EQ(count("SELECT count(*) FROM day_closures"), 0);
}

TEST_F(DayAutoCloseTest, ADrawerLeftOpenOverMidnightSealsBothItsDaysInOrderOnceHandedOver) {
    seedOwners();
    managerClosesDays({"open_shift", "close_own_shift"});
    // Waits for both rights, because u2 opens the drawer here and is later the one in whose name
    // the days are sealed.
    unlock("u2", [&] { return can(Permission::closeDay) && can(Permission::openShift); });
    settleSweeper();
    m_catchUps = 0;
    openShift();
    const QString shiftId = m_container->read(openShiftProvider).value()->id;
    const std::string id = shiftId.toStdString();
    sql({cashRow(id.c_str(), "t1", "2026-03-10", 4000)});

    // Midnight passes with the drawer open; it sells on the new day.
    m_clock.advanceTo(QDateTime(QDate(2026, 3, 11), QTime(0, 30)));
    settleUntil([&] { return m_container->read(businessDateProvider) == u"2026-03-11"; });
    // Same shift id as above but dated the 11th, so one drawer now belongs to two business days
    // and holds both open.
    sql({cashRow(id.c_str(), "t1", "2026-03-11", 3000)});
    // A pull brings the back terminal's day, handed over before midnight.
    secondTerminal();
    sql({testing::shift({.id = "b1",
                         .terminal_id = "t2",
                         .shift_no = "SHF-T2-000001",
                         .status = "closed",
                         .opened_by = "u2",
                         .opened_at = "2026-03-10T07:00:00.000Z",
                         .business_date = "2026-03-10",
                         .closed_by = "u2",
                         .closed_at = "2026-03-10T18:00:00.000Z"}),
         cashRow("b1", "t2", "2026-03-10", 5000)});
    settleSweeper();
    // T2's part of the 10th is already closed, so only this terminal's own open drawer can be the
    // reason for the block.
    EXPECT_EQ(sweeper().state().outcome->blockedDate, QStringLiteral("2026-03-10"))
        << "the open drawer holds its day";
    EXPECT_TRUE(closures().isEmpty());
    EXPECT_EQ(m_catchUps, 0);

    // The next morning the drawer is handed over; the catch-up brings one more
    // entry of the back terminal's day.
    m_clock.advanceTo(QDateTime(QDate(2026, 3, 12), QTime(8, 0)));
    // By the 12th both the 10th and the 11th are past days, so one hand-over frees the two of them
    // together.
    settleUntil([&] { return m_container->read(businessDateProvider) == u"2026-03-12"; });
    // These rows enter the database only with the next pull, which makes it visible whether the
    // pull came before the seal.
    m_pulledRows = {cashRow("b1", "t2", "2026-03-10", 1000)};
    auto handOver = action().close(std::nullopt, std::nullopt);
    ASSERT_TRUE(await(std::move(handOver)));
    EXPECT_EQ(m_sweeps, 1) << "the hand-over asks for the sweep";
    // The days may be sealed by the run the hand-over asked for or by this one, so the outcome is
    // not looked at and only the stored rows are compared.
    sweep();
    EXPECT_EQ(closures(),
              (QStringList{QStringLiteral("2026-03-10:0"), QStringLiteral("2026-03-11:0")}));
    // The clock does not move between the two seals, so their closing times can be equal; the
    // rowid then tells which was written first.
    EXPECT_EQ(value("SELECT group_concat(business_date, ',') FROM (SELECT business_date FROM "
                    "day_closures ORDER BY closed_at, rowid)"),
              db::SqlValue(QStringLiteral("2026-03-10,2026-03-11")))
        << "sealed in date order";
    // 4,000 from this drawer, 5,000 already there from T2 and 1,000 brought by the pull make
    // 10,000. A total of 9,000 would mean that the day was sealed before the pull.
    EXPECT_EQ(value("SELECT expected_cash_iqd FROM day_closures WHERE business_date = "
                    "'2026-03-10'"),
              db::SqlValue(std::int64_t{10000}))
        << "this drawer's 4,000 and the back terminal's 6,000, pulled before the seal";
    // Only the 3,000 dated the 11th may count. If the 4,000 of the day before were carried over
    // with the same shift, the sum would be 7,000.
    EXPECT_EQ(value("SELECT total_sales_iqd + expected_cash_iqd FROM day_closures WHERE "
                    "business_date = '2026-03-11'"),
              db::SqlValue(std::int64_t{3000}))
        << "the day traded only by the drawer left open";
    EXPECT_EQ(value("SELECT group_concat(closed_by) FROM day_closures"),
              db::SqlValue(QStringLiteral("u2,u2")))
        << "in the name of the manager who handed the drawer over";
    EXPECT_GE(m_catchUps, 1);
    // Empty once a pull has delivered the rows, which confirms that the 1,000 came in that way.
    EXPECT_TRUE(m_pulledRows.empty());
}

class ServerCatchUpTest : public testing::ProviderFixture {
protected:
    // Each case needs a container around its own scripted scheduler, so none is made beforehand.
    bool makesContainerAtSetUp() override { return false; }
};

TEST_F(ServerCatchUpTest, FivePullsThatEachHaveMoreAreNotCaughtUp) {
    // The catch-up over a pull scheduler whose pulls answer from a script.
    struct Case {
        const char* name;
        std::vector<sync::PullStatus> answers;
        bool caughtUp;
        int pulls;
    };
    using S = sync::PullStatus;
    // Only an incomplete answer leads to another pull, and at most five are made. The third case
    // has a sixth answer that would succeed, to show that it is not asked for. The other three
    // statuses end the catch-up at once as not caught up.
    const Case cases[] = {
        {"synced at once", {S::synced}, true, 1},
        {"synced at the fifth",
         {S::incomplete, S::incomplete, S::incomplete, S::incomplete, S::synced},
         true,
         5},
        {"more after five pulls",
         {S::incomplete, S::incomplete, S::incomplete, S::incomplete, S::incomplete, S::synced},
         false,
         5},
        {"retry later", {S::incomplete, S::retryLater}, false, 2},
        {"no session", {S::noSession}, false, 1},
        {"no tenant", {S::noTenant}, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int pulls = 0;
        sync::PullerSource source;
        source.hasSession = [] { return true; };
        // The seen mark of 1 is behind the server's 2, so there is something new to pull in every
        // case.
        source.seenWatermark = []() -> QCoro::Task<std::optional<std::int64_t>> { co_return 1; };
        source.serverWatermark = []() -> QCoro::Task<std::optional<std::int64_t>> { co_return 2; };
        const std::vector<S> answers = c.answers;
        source.pull = [&pulls, answers]() -> QCoro::Task<sync::PullReport> {
            sync::PullReport report;
            // The count also selects the answer. The checked access throws if more pulls are made
            // than the script has answers, instead of reading past its end.
            report.status = answers.at(static_cast<std::size_t>(pulls++));
            co_return report;
        };
        auto scheduler = std::make_shared<sync::PullScheduler>(source, m_clock);
        // The real scheduler class is used with only its source scripted, so the catch-up is
        // tested together with the way the scheduler passes on each status.
        makeContainer({noCloudIdentity(), pullSchedulerProvider.overrideWithValue(scheduler)});
        const ServerCatchUp catchUp = m_container->read(serverCatchUpProvider);
        auto task = catchUp();
        EXPECT_EQ(await(std::move(task)), c.caughtUp);
        EXPECT_EQ(pulls, c.pulls);
        // The container goes first because its providers still hold the scheduler. Both are
        // finished with before the pass ends, as the pull function refers to this pass's counter.
        m_container.reset();
        scheduler->dispose();
    }
}

}  // namespace
}  // namespace velora
