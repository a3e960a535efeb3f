/*
 * Drives the upload and pull schedulers with a clock that moves when a test advances it and with
 * scripted coroutines in place of real work, so long waits are checked without being waited out.
 * ManualDrain and ManualPull count their calls, take results from the front of a queue and can
 * suspend, which lets a test look at a run in progress. A typical test builds a scheduler, starts
 * it or asks for a run directly, then moves the clock to just before and just onto a due time. The
 * last test samples the backoff alone.
 */
#include "core/sync/pull_scheduler.h"
#include "core/sync/upload_scheduler.h"
#include "sync_fixture.h"

#include <gtest/gtest.h>

namespace velora::sync::testing {
namespace {

// A drain the test finishes by hand, so that "running" has a meaning.
struct ManualDrain {
    int calls = 0;
    // Handed out one per call from the front; once empty, a call ends with a default DrainReport,
    // which the timing tests count as idle.
    std::deque<DrainReport> reports;
    std::shared_ptr<SharedTask<DrainReport>> gate;
    // Looked at after the report was taken from the queue, so a held call has used up its scripted
    // entry and release() then overwrites it.
    bool hold = false;
    // Read when the count runs, so a test can change the outbox size between two clock steps.
    std::int64_t pending = 0;
    // Empty until a held drain has suspended, and calling it then would throw. Call it once per
    // suspension: resuming the same handle twice is undefined.
    std::function<void(DrainReport)> release;

    // The closure keeps a bare pointer to this object, which therefore has to outlive the
    // scheduler and its suspended drains.
    UploadScheduler::DrainFn fn() {
        return [this]() -> QCoro::Task<DrainReport> {
            // Counted on entry, so a drain that is still suspended is included.
            ++calls;
            DrainReport report;
            if (!reports.empty()) {
                report = reports.front();
                reports.pop_front();
            }
            if (hold) {
                struct Wait {
                    ManualDrain* drain;
                    DrainReport* out;
                    bool await_ready() { return false; }
                    void await_suspend(std::coroutine_handle<> h) {
                        drain->release = [h, out = out](DrainReport r) {
                            *out = r;
                            // Runs the rest of the drain on the caller's stack, so the report must
                            // be written before this. It is a local of the suspended coroutine and
                            // may be gone once resume returns.
                            h.resume();
                        };
                    }
                    void await_resume() {}
                };
                co_await Wait{this, &report};
            }
            co_return report;
        };
    }
    UploadScheduler::CountFn count() {
        return [this]() -> QCoro::Task<std::int64_t> { co_return pending; };
    }
};

DrainReport withStatus(DrainStatus status, std::optional<QString> error = std::nullopt) {
    DrainReport r;
    r.status = status;
    r.error = std::move(error);
    return r;
}

class UploadSchedulerTest : public ::testing::Test {
protected:
    void SetUp() override { velora::testing::ensureCoreApp(); }
    TestClock clock;
    ManualDrain drain;
    std::unique_ptr<UploadScheduler> make() {
        return std::make_unique<UploadScheduler>(drain.fn(), drain.count(), clock, 7);
    }
};

// The second kick finds the first drain suspended and joins it. The release comes before both
// awaits, because an await on a held drain would have nobody to finish it.
TEST_F(UploadSchedulerTest, KicksInOneTurnShareOneDrain) {
    auto s = make();
    drain.hold = true;
    auto first = s->kick();
    auto second = s->kick();
    EXPECT_EQ(drain.calls, 1);
    drain.release(withStatus(DrainStatus::idle));
    EXPECT_EQ(await(std::move(first)).status, DrainStatus::idle);
    EXPECT_EQ(await(std::move(second)).status, DrainStatus::idle);
    EXPECT_EQ(drain.calls, 1);
}

// On the clock the drains fall at 0, 15000 and 15250 ms, then the kick at 15350 and its follow-up
// at 30350.
TEST_F(UploadSchedulerTest, NextDrainFollowsTheTable) {
    auto s = make();
    s->start();
    clock.advance(0);
    EXPECT_EQ(drain.calls, 1);  // at once
    // idle, nothing queued: 15 s.
    clock.advance(14999);
    EXPECT_EQ(drain.calls, 1);
    // Set before the drain that is due in one millisecond, since the wait after that drain depends
    // on the count.
    drain.pending = 3;
    clock.advance(1);
    EXPECT_EQ(drain.calls, 2);
    // idle with rows waiting: 250 ms.
    clock.advance(250);
    EXPECT_EQ(drain.calls, 3);
    // A kick while waiting drains at once; the next wait counts from it.
    drain.pending = 0;
    drain.reports = {withStatus(DrainStatus::noSession)};
    clock.advance(100);
    await(s->kick());
    EXPECT_EQ(drain.calls, 4);
    // The third drain had left a turn due at 15500 ms. The count staying at 4 up to 30349 ms shows
    // that the kick replaced that turn.
    clock.advance(14999);
    EXPECT_EQ(drain.calls, 4);
    clock.advance(1);
    EXPECT_EQ(drain.calls, 5);
}

TEST_F(UploadSchedulerTest, FailuresBackOffAndASuccessResets) {
    auto s = make();
    s->start();
    const std::pair<int, int> ranges[] = {{1000, 2000}, {2000, 4000}, {4000, 8000}};
    // Five reports for five drains: the one at 0 ms, one in each of the three rounds, where the
    // last is idle, and the one from the kick.
    drain.reports = {withStatus(DrainStatus::retryLater, QStringLiteral("x")),
                     withStatus(DrainStatus::retryLater, QStringLiteral("x")),
                     withStatus(DrainStatus::retryLater, QStringLiteral("x")),
                     withStatus(DrainStatus::idle),
                     withStatus(DrainStatus::retryLater, QStringLiteral("x"))};
    clock.advance(0);
    for (const auto& [low, high] : ranges) {
        const int before = drain.calls;
        clock.advance(low - 1);
        EXPECT_EQ(drain.calls, before);
        // Both steps add up to high, for example 999 + 1001 = 2000 ms: no drain before low,
        // exactly one by high.
        clock.advance(high - low + 1);
        EXPECT_EQ(drain.calls, before + 1) << low;
    }
    EXPECT_EQ(s->backoff().attempt(), 0);  // the idle drain reset it
    await(s->kick());                      // the failure after it starts again at 1
    EXPECT_EQ(s->backoff().attempt(), 1);
}

TEST_F(UploadSchedulerTest, ADrainThatThrowsBecomesRetryLater) {
    auto s = std::make_unique<UploadScheduler>(
        []() -> QCoro::Task<DrainReport> {
            throw std::runtime_error("disk gone");
            // Not reached, but co_return makes the lambda a coroutine. The exception is then
            // stored in the task and comes out where the task is awaited, not from the call.
            co_return DrainReport{};
        },
        drain.count(), clock, 7);
    s->start();
    clock.advance(0);
    ASSERT_TRUE(s->lastReport());
    EXPECT_EQ(s->lastReport()->status, DrainStatus::retryLater);
    EXPECT_EQ(s->lastReport()->error, QStringLiteral("disk gone"));
    // A failed drain must still arm the next turn, or one exception would end the loop.
    EXPECT_TRUE(s->hasTimer());
}

TEST_F(UploadSchedulerTest, StopEndsTheLoopEvenForARunningDrain) {
    auto s = make();
    drain.hold = true;
    s->start();
    clock.advance(0);
    // The drain is suspended here. Its end must not arm a timer; 60 s is four idle waits, so an
    // armed one would show as a second call.
    s->stop();
    drain.release(withStatus(DrainStatus::idle));
    EXPECT_FALSE(s->hasTimer());
    clock.advance(60000);
    EXPECT_EQ(drain.calls, 1);
}

TEST_F(UploadSchedulerTest, FlushCases) {
    LogCapture logs;
    auto s = make();
    await(s->flush());  // empty outbox: no drain
    EXPECT_EQ(drain.calls, 0);

    drain.pending = 2;
    drain.reports = {withStatus(DrainStatus::noSession)};
    await(s->flush());
    EXPECT_EQ(drain.calls, 1);
    EXPECT_TRUE(
        logs.contains(QStringLiteral("Flush stopped (noSession): 2 queued, left for the "
                                     "next launch")));

    drain.hold = true;
    auto flushing = s->flush(6000);
    // The drain is held and cannot finish, so the 6000 ms limit is what ends this flush.
    clock.advance(6000);
    await(std::move(flushing));
    EXPECT_TRUE(
        logs.contains(QStringLiteral("Flush stopped: 2 queued, left for the next launch — ")));
    ASSERT_TRUE(drain.release);
    drain.release(withStatus(DrainStatus::idle));  // the drain itself ends later
    // The report of a drain that outlived its flush is still recorded.
    EXPECT_EQ(s->lastReport()->status, DrainStatus::idle);
}

// The scheduler goes (the window closes) while a flush counts the outbox:
// the flush ends on its own clock and leaves the scheduler alone.
TEST_F(UploadSchedulerTest, AFlushOutlivesItsScheduler) {
    LogCapture logs;
    std::function<void()> counted;
    auto count = [&counted]() -> QCoro::Task<std::int64_t> {
        struct Wait {
            std::function<void()>* resume;
            bool await_ready() const { return false; }
            void await_suspend(std::coroutine_handle<> h) {
                *resume = [h] { h.resume(); };
            }
            void await_resume() {}
        };
        // Captures of a coroutine lambda live in the closure, not in the coroutine frame. Nothing
        // captured is used after this point, since the closure may go with the scheduler.
        co_await Wait{&counted};
        co_return 2;
    };
    auto s = std::make_unique<UploadScheduler>(drain.fn(), count, clock, 7);
    // Runs as far as the count and suspends there, which fills counted; the scheduler is then
    // destroyed in that state.
    auto flushing = s->flush(6000);
    s.reset();
    ASSERT_TRUE(counted);
    counted();
    await(std::move(flushing));
    EXPECT_EQ(drain.calls, 0);
    EXPECT_TRUE(
        logs.contains(QStringLiteral("Flush out of time: 2 queued, left for the next launch")));
}

// ---- pull scheduler ---------------------------------------------------------

// Resumes on a later turn of the event loop, so that a pull is seen running.
struct NextTurn {
    bool await_ready() const { return false; }
    void await_suspend(std::coroutine_handle<> h) {
        // A queued call needs a later turn of the event loop, so advancing the clock does not
        // finish a pull by itself; step() supplies the turns.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [h] { h.resume(); }, Qt::QueuedConnection);
    }
    void await_resume() {}
};

// serverReads counts watermark checks and pulls counts full pulls, so a test can tell them apart.
// Both watermarks start empty, which counts as unchanged.
struct ManualPull {
    int pulls = 0;
    int serverReads = 0;
    bool session = true;
    std::optional<std::int64_t> seen;
    std::optional<std::int64_t> server;
    std::deque<PullStatus> statuses;

    PullerSource source() {
        PullerSource s;
        s.hasSession = [this] { return session; };
        s.seenWatermark = [this]() -> QCoro::Task<std::optional<std::int64_t>> { co_return seen; };
        s.serverWatermark = [this]() -> QCoro::Task<std::optional<std::int64_t>> {
            ++serverReads;
            co_return server;
        };
        s.pull = [this]() -> QCoro::Task<PullReport> {
            ++pulls;
            co_await NextTurn{};
            PullReport r;
            // Taken after the suspension, so the closure must still exist then, and a status
            // queued while the pull runs still applies to it.
            if (!statuses.empty()) {
                r.status = statuses.front();
                statuses.pop_front();
            }
            co_return r;
        };
        return s;
    }
};

class PullSchedulerTest : public ::testing::Test {
protected:
    // NextTurn posts to the application object, which must exist before the first pull.
    void SetUp() override { velora::testing::ensureCoreApp(); }
    TestClock clock;
    ManualPull pull;
    // Moves the clock and lets pulls that started finish.
    void step(std::int64_t ms) {
        clock.advance(ms);
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
        }
    }
};

TEST_F(PullSchedulerTest, QuietTerminalPollsTheWatermarkThenPullsAgain) {
    PullScheduler s(pull.source(), clock, 3);
    std::vector<PullActivity> events;
    QObject::connect(&s, &PullScheduler::activity, &s,
                     [&](const PullActivity& e) { events.push_back(e); });
    s.start();
    step(0);
    EXPECT_EQ(pull.pulls, 1);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_TRUE(events[0].running);
    EXPECT_FALSE(events[1].running);
    // synced: 3 s, then idle checks 3, 6, 12, 24 s after each other.
    for (std::int64_t delay : {3000, 3000, 6000, 12000, 24000}) {
        const int reads = pull.serverReads;
        step(delay - 1);
        EXPECT_EQ(pull.serverReads, reads);
        step(1);
        EXPECT_EQ(pull.serverReads, reads + 1) << delay;
    }
    EXPECT_EQ(pull.pulls, 1);
    // The answer is now more than 60 s old: the next tick pulls directly.
    step(30000);
    // The clock stands at 78 s here.
    EXPECT_EQ(pull.pulls, 2);
}

TEST_F(PullSchedulerTest, MovedWatermarkPullsAndIncompleteContinuesSoon) {
    LogCapture logs;
    PullScheduler s(pull.source(), clock, 3);
    pull.statuses = {PullStatus::synced, PullStatus::incomplete};
    s.start();
    step(0);
    pull.seen = 41;
    pull.server = 42;
    step(3000);
    EXPECT_EQ(pull.pulls, 2);
    EXPECT_TRUE(logs.contains(QStringLiteral("Watermark moved (41 → 42); pulling")));
    // The scripted pull does not move seen itself. Left at 41, the check at 3250 ms would find a
    // move again and pull a third time.
    pull.seen = 42;
    step(250);  // after incomplete: a check, unchanged, so no pull
    EXPECT_EQ(pull.pulls, 2);
    EXPECT_EQ(pull.serverReads, 2);
}

TEST_F(PullSchedulerTest, PullNowJoinsAndFailuresBackOff) {
    PullScheduler s(pull.source(), clock, 3);
    pull.statuses = {PullStatus::retryLater, PullStatus::retryLater};
    // start() is not called: the failed pull arms the next turn by itself.
    auto a = s.pullNow();
    auto b = s.pullNow();
    EXPECT_EQ(await(std::move(a)).status, PullStatus::retryLater);
    EXPECT_EQ(await(std::move(b)).status, PullStatus::retryLater);
    EXPECT_EQ(pull.pulls, 1);
    step(1499);
    EXPECT_EQ(pull.pulls, 1);
    step(1501);  // 1.5–3 s after the first
    spinUntil([&] { return pull.pulls == 2; });
    EXPECT_EQ(pull.pulls, 2);
    // If the second pull ran as early as 1500 ms, the third is due at 4500 at the earliest, and
    // this step stops at 4499. The latest case, 3000 + 6000, is reached by the 4501 ms step.
    step(1499);  // 3–6 s after the second, which ran by 3 s
    EXPECT_EQ(pull.pulls, 2);
    step(4501);
    spinUntil([&] { return pull.pulls == 3; });
    EXPECT_EQ(pull.pulls, 3);
}

TEST_F(PullSchedulerTest, NoEventsAfterDisposeAndLatestIsKept) {
    PullScheduler s(pull.source(), clock, 3);
    await(s.pullNow());
    ASSERT_TRUE(s.latestActivity());
    EXPECT_FALSE(s.latestActivity()->running);
    int events = 0;
    QObject::connect(&s, &PullScheduler::activity, &s, [&](const PullActivity&) { ++events; });
    s.dispose();
    // After dispose the call must still complete, but without an event or a new timer.
    await(s.pullNow());
    EXPECT_EQ(events, 0);
    EXPECT_FALSE(s.hasTimer());
}

TEST(SyncBackoffTest, DelaysStayInTheirRanges) {
    SyncBackoff backoff(2000, 300000, 11);
    // The top doubles from 2000 up to the cap and the bottom is half of it. The eighth top is
    // 256000; the ninth would be 512000 and is cut to 300000, giving 150000 to 300000 from there
    // on.
    const std::pair<std::int64_t, std::int64_t> ranges[] = {
        {1000, 2000},   {2000, 4000},    {4000, 8000},     {8000, 16000},    {16000, 32000},
        {32000, 64000}, {64000, 128000}, {128000, 256000}, {150000, 300000}, {150000, 300000}};
    for (int round = 0; round < 50; ++round) {
        backoff.reset();
        for (const auto& [low, high] : ranges) {
            const std::int64_t d = backoff.next();
            EXPECT_GE(d, low);
            EXPECT_LE(d, high);
        }
    }
}

}  // namespace
}  // namespace velora::sync::testing
