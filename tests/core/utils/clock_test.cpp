/*
 * Pins down the behaviour of the two clocks behind the Clock interface. The test clock moves only
 * when told to and fires due timers while it is being advanced, so its tests check exact times and
 * order. The system clock needs the Qt event loop, so its test pumps events under a time limit. In
 * both, callAfter returns a handle that owns the timer: dropping or cancelling it stops the
 * callback, which is why the tests keep handles in variables they seem not to use.
 */
#include "core/utils/clock.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <string>

namespace velora {
namespace {

TEST(TestClock, AdvancingMovesWallTimeAndMonotonicReadingTogether) {
    const QDateTime start(QDate(2026, 3, 10), QTime(4, 29, 59));
    TestClock clock(start);
    EXPECT_EQ(clock.now(), start);
    EXPECT_EQ(clock.monotonicMs(), 0);
    clock.advance(1500);
    EXPECT_EQ(clock.now(), start.addMSecs(1500));
    EXPECT_EQ(clock.monotonicMs(), 1500);
    // Goes to an absolute moment: 58.5 s remain after the 1.5 s above, which brings the monotonic
    // reading to 60,000.
    clock.advanceTo(start.addSecs(60));
    EXPECT_EQ(clock.monotonicMs(), 60000);
    clock.advanceTo(start);  // never backwards
    EXPECT_EQ(clock.monotonicMs(), 60000);
    clock.setNow(start.addDays(1));  // a clock change leaves the monotonic reading
    EXPECT_EQ(clock.monotonicMs(), 60000);
    EXPECT_EQ(clock.now(), start.addDays(1));
    EXPECT_EQ(clock.utcOffsetSeconds(), clock.now().offsetFromUtc());
}

TEST(TestClock, TimersFireInDueOrderAtTheirMoment) {
    const QDateTime start(QDate(2026, 1, 1), QTime(12, 0));
    TestClock clock(start);
    QObject context;
    std::string fired;
    std::vector<QDateTime> seen;
    // Makes a callback that notes its letter and the wall time it sees. The name is copied because
    // the maker has returned by the time the callback runs.
    auto record = [&](char name) {
        return [&, name] {
            fired += name;
            seen.push_back(clock.now());
        };
    };
    // Created before the earlier ones on purpose, so that firing in order of creation would fail
    // the test.
    auto c = clock.callAfter(300, &context, record('c'));
    auto a = clock.callAfter(100, &context, record('a'));
    auto b1 = clock.callAfter(200, &context, record('b'));
    auto b2 = clock.callAfter(200, &context, record('B'));  // same moment: in the order made
    EXPECT_EQ(clock.pendingTimers(), 4);

    clock.advance(99);
    EXPECT_EQ(fired, "");
    clock.advance(1);
    EXPECT_EQ(fired, "a");
    // One jump from 100 to 1100 passes three due times. Inside each callback the clock shows that
    // timer's own moment (200, 200, 300), not the end of the jump.
    clock.advance(1000);
    EXPECT_EQ(fired, "abBc");
    ASSERT_EQ(seen.size(), 4U);
    EXPECT_EQ(seen[0], start.addMSecs(100));
    EXPECT_EQ(seen[1], start.addMSecs(200));
    EXPECT_EQ(seen[3], start.addMSecs(300));
    EXPECT_EQ(clock.now(), start.addMSecs(1100));
    EXPECT_EQ(clock.pendingTimers(), 0);

    clock.advance(10000);  // each fires once
    EXPECT_EQ(fired, "abBc");
}

TEST(TestClock, TimerStartedByATimerFiresWithinTheSameAdvance) {
    TestClock clock;
    QObject context;
    std::vector<std::int64_t> at;
    // Declared outside the callback, since a handle local to it would be destroyed on return and
    // cancel the new timer.
    std::unique_ptr<ClockTimer> second;
    auto first = clock.callAfter(100, &context, [&] {
        at.push_back(clock.monotonicMs());
        second = clock.callAfter(50, &context, [&] { at.push_back(clock.monotonicMs()); });
    });
    clock.advance(200);
    // The inner delay counts from the moment the first timer fired: 100 + 50 = 150, still within
    // the advance to 200. Counted from the end of the advance it would be 250 and would not fire.
    EXPECT_EQ(at, (std::vector<std::int64_t>{100, 150}));
}

TEST(TestClock, CancelledDroppedAndOrphanedTimersDoNotFire) {
    TestClock clock;
    QObject context;
    auto orphanContext = std::make_unique<QObject>();
    int fired = 0;
    auto cancelled = clock.callAfter(10, &context, [&] { ++fired; });
    auto dropped = clock.callAfter(10, &context, [&] { ++fired; });
    auto orphan = clock.callAfter(10, orphanContext.get(), [&] { ++fired; });
    // Adds 100 where the others add 1, so a total of exactly 100 proves that this timer fired once
    // and none of the others did.
    auto kept = clock.callAfter(10, &context, [&] { fired += 100; });

    cancelled->cancel();
    cancelled->cancel();  // twice is harmless
    dropped.reset();
    orphanContext.reset();
    clock.advance(10);
    EXPECT_EQ(fired, 100);

    // A timer that outlives its clock can still be cancelled and dropped.
    auto clock2 = std::make_unique<TestClock>();
    auto late = clock2->callAfter(10, &context, [&] { ++fired; });
    clock2.reset();
    late->cancel();
    late.reset();
    EXPECT_EQ(fired, 100);
}

TEST(TestClock, ACallbackMayCancelALaterTimer) {
    TestClock clock;
    QObject context;
    int fired = 0;
    std::unique_ptr<ClockTimer> later;
    // The callback takes the handle by reference, and it is still null here. It is filled on the
    // next line, before the clock moves.
    auto first = clock.callAfter(10, &context, [&] { later->cancel(); });
    later = clock.callAfter(20, &context, [&] { ++fired; });
    clock.advance(100);
    EXPECT_EQ(fired, 0);
}

TEST(SystemClock, TimerFiresOnTheEventLoopAndCanBeCancelled) {
    Clock& clock = Clock::system();
    QObject context;
    bool fired = false;
    bool firedWithoutContext = false;
    bool cancelledFired = false;
    auto timer = clock.callAfter(0, &context, [&] { fired = true; });
    auto cancelled = clock.callAfter(0, &context, [&] { cancelledFired = true; });
    // Without a context the timer still fires, as the test clock's does.
    auto withoutContext = clock.callAfter(0, nullptr, [&] { firedWithoutContext = true; });
    cancelled->cancel();
    QElapsedTimer guard;
    guard.start();
    // Both timers are due at once; the 5 s guard only keeps a broken timer from hanging the run.
    while (!(fired && firedWithoutContext) && guard.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    EXPECT_TRUE(fired);
    EXPECT_TRUE(firedWithoutContext);
    // One more pass gives the cancelled timer a chance to fire wrongly before the check.
    QCoreApplication::processEvents();
    EXPECT_FALSE(cancelledFired);
    const std::int64_t a = clock.monotonicMs();
    EXPECT_GE(clock.monotonicMs(), a);
}

}  // namespace
}  // namespace velora
