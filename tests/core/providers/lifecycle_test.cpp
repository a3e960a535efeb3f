/*
 * Checks when provider nodes are built, kept, rebuilt and released. The tests drive two sources by
 * hand, a shared ticker for stream values and a test clock for the day boundary, and providers
 * turn these into nodes inside a container that each test makes for itself. File-level counters
 * record builds and disposals, and the counted timer and cell types record which objects are still
 * alive. Disposal of unused nodes waits for the end of the event-loop turn, so where a check
 * stands relative to endTurn() is part of what it proves.
 */
#include "core/providers/provider.h"
#include "core/providers/provider_container.h"
#include "core/providers/provider_family.h"
#include "core/providers/state_holder_provider.h"
#include "core/providers/stream_provider.h"
#include "core/utils/clock.h"
#include "test_support.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace velora {
namespace {

using testing::CountedCell;
using testing::CountedTimer;
using testing::endTurn;
using testing::Ticker;

// Shared by all tests in the file and outlives every container, so its listener count drops back
// to zero only if the containers cut their connections.
Ticker lifecycleTicker;
int disposals = 0;
int pageBuilds = 0;

// Has no value of its own. A container that reaches todayProvider must override it, as the
// day-boundary and disposal tests do with the fixture's clock.
const Provider<Clock*> clockProvider{"clockProvider", RequiredOverride{}};

// The business date of now; re-evaluates one second after midnight through a
// timer of its own.
const Provider<QDate> todayProvider{"todayProvider", [](Ref& ref) {
                                        Clock* clock = ref.watch(clockProvider);
                                        const QDateTime now = clock->now();
                                        // At noon on 1 March the next midnight is 43,200,000 ms
                                        // away, so the timer is set for 43,201,000 ms, one second
                                        // into 2 March.
                                        const QDateTime next(now.date().addDays(1), QTime(0, 0));
                                        std::shared_ptr<ClockTimer> timer = clock->callAfter(
                                            now.msecsTo(next) + 1000, ref.lifetime(),
                                            [ref] { ref.invalidateSelf(); });
                                        // Each evaluation sets a new timer, so the one from the
                                        // ended run is cancelled here; otherwise pending timers
                                        // would pile up with every re-evaluation.
                                        ref.onDispose([timer] { timer->cancel(); });
                                        return now.date();
                                    }};

const StreamProvider<int> lifecycleTickProvider{
    "tickProvider", [](Ref& ref, Emitter<int> emitter) {
        // The emitter itself is the slot, and the lifetime object is the connection's context, so
        // Qt drops the connection when that object is destroyed.
        QObject::connect(&lifecycleTicker, &Ticker::ticked, ref.lifetime(), emitter);
    }};

// Re-reads every second while someone looks at the page.
const Provider<int> pollingProvider{"pollingProvider",
                                    [](Ref& ref) {
                                        // Owned by the run's lifetime object through Qt parenting,
                                        // so nothing here deletes it. Each run makes its own
                                        // timer, which is why two can be alive for a moment after
                                        // a re-run.
                                        auto* timer = new CountedTimer(ref.lifetime());
                                        timer->start(1000);
                                        ref.onDispose([] { ++disposals; });
                                        // Until the first tick there is no value and the result is
                                        // 0. Watching the tick provider makes a new tick end this
                                        // run and start another.
                                        return ref.watch(lifecycleTickProvider).valueOr(0);
                                    },
                                    Lifetime::AutoDispose};

const StateHolderProvider<CountedCell> pageHolderProvider{
    "pageHolderProvider",
    [](Ref&) {
        ++pageBuilds;
        return std::make_unique<CountedCell>();
    },
    Lifetime::AutoDispose};
const Provider<int> pageValueProvider{
    "pageValueProvider", [](Ref& ref) { return ref.watch(pageHolderProvider).state(); },
    Lifetime::AutoDispose};
// No AutoDispose here, unlike the page providers: once built, this node stays until the container
// goes and holds the auto-disposed page holder alive with it.
const Provider<int> keptValueProvider{"keptValueProvider", [](Ref& ref) {
                                          ref.onDispose([] { ++disposals; });
                                          return ref.watch(pageHolderProvider).state();
                                      }};

// Listens to the ticker for one argument each.
const StreamProviderFamily<int, int> scaledTickFamily{
    "scaledTickFamily", [](Ref& ref, Emitter<int> emitter, const int& factor) {
        // The factor is captured by value because the lambda runs long after the builder has
        // returned. With factor 3, a tick of 7 is emitted as 21.
        QObject::connect(&lifecycleTicker, &Ticker::ticked, ref.lifetime(),
                         [emitter, factor](int v) { emitter(v * factor); });
    }};

// Listens to another provider for as long as it lives.
const Provider<int> echoProvider{"echoProvider", [](Ref& ref) {
                                     // Listening, unlike watching, does not make a tick re-run
                                     // this node; the result stays 0.
                                     ref.listen(lifecycleTickProvider,
                                                [](const AsyncValue<int>&) {});
                                     return 0;
                                 }};

class LifecycleTest : public ::testing::Test {
protected:
    void SetUp() override {
        disposals = 0;
        pageBuilds = 0;
    }
    // Runs after the test's local container is gone, so deferred deletes it left behind are done
    // before the next test looks at the static alive counts.
    void TearDown() override { endTurn(); }

    // Starts at noon on a fixed date, so the distance to midnight is the same on every run.
    TestClock clock{QDateTime(QDate(2026, 3, 1), QTime(12, 0))};
};

TEST_F(LifecycleTest, anAutoDisposeNodeDiesAtTheEndOfTheTurnOfItsLastListener) {
    ProviderContainer container;
    auto subscription = container.listen(pageValueProvider, [](int) {});
    // Changes the state away from the initial 0, so that a later 0 can only come from a newly
    // built holder.
    container.read(pageHolderProvider).set(5);
    EXPECT_EQ(container.read(pageValueProvider), 5);

    subscription.close();
    EXPECT_TRUE(container.contains(pageValueProvider));  // not before the turn ends
    endTurn();
    EXPECT_FALSE(container.contains(pageValueProvider));
    EXPECT_FALSE(container.contains(pageHolderProvider));  // its dependency went with it
    EXPECT_EQ(CountedCell::alive, 0);

    // Read again, it starts from scratch.
    EXPECT_EQ(container.read(pageValueProvider), 0);
    // One build for the first listener and one for the read after disposal.
    EXPECT_EQ(pageBuilds, 2);
}

TEST_F(LifecycleTest, aListenerComingBackInTheSameTurnKeepsTheNode) {
    ProviderContainer container;
    auto first = container.listen(pageValueProvider, [](int) {});
    container.read(pageHolderProvider).set(8);
    first.close();
    // Must come before endTurn(): the node is still there then, and the new listener saves it
    // together with the 8 it holds.
    auto second = container.listen(pageValueProvider, [](int) {});
    endTurn();
    EXPECT_EQ(container.read(pageValueProvider), 8);
    EXPECT_EQ(pageBuilds, 1);
}

TEST_F(LifecycleTest, anAutoDisposeNodeOnlyReadDiesAtTheEndOfTheTurn) {
    ProviderContainer container;
    // A read leaves no listener behind, yet the node lives for the rest of the turn, so the next
    // read finds the same cell with its 3.
    container.read(pageHolderProvider).set(3);
    EXPECT_EQ(container.read(pageHolderProvider).state(), 3);
    endTurn();
    EXPECT_FALSE(container.contains(pageHolderProvider));
    EXPECT_EQ(container.read(pageHolderProvider).state(), 0);
}

TEST_F(LifecycleTest, aKeptAliveNodeOutlivesItsListenersAndKeepsWhatItWatches) {
    ProviderContainer container;
    auto subscription = container.listen(keptValueProvider, [](int) {});
    // Moves the kept value from 0 to 4, which ends its first run; this is the single disposal
    // counted below.
    container.read(pageHolderProvider).set(4);
    subscription.close();
    endTurn();
    EXPECT_TRUE(container.contains(keptValueProvider));
    EXPECT_TRUE(container.contains(pageHolderProvider));  // watched by a kept node
    EXPECT_EQ(container.read(keptValueProvider), 4);
    EXPECT_EQ(disposals, 1);  // the run before the change ended; the node did not die
}

TEST_F(LifecycleTest, aTimerOfItsOwnReevaluatesTheNodeAtTheDayBoundary) {
    ProviderContainer container({clockProvider.overrideWithValue(&clock)});
    QList<QDate> heard;
    auto subscription = container.listen(todayProvider, [&](const QDate& d) { heard << d; });
    EXPECT_EQ(container.read(todayProvider), QDate(2026, 3, 1));

    // Reaches midnight exactly, while the timer is due at 00:00:01, so no re-evaluation may happen
    // yet.
    clock.advanceTo(QDateTime(QDate(2026, 3, 2), QTime(0, 0)));
    endTurn();
    EXPECT_TRUE(heard.isEmpty());  // the boundary plus one second has not come yet
    clock.advance(1000);
    endTurn();
    EXPECT_EQ(heard, (QList<QDate>{QDate(2026, 3, 2)}));
    // The re-evaluation at 00:00:01 set a timer for 00:00:01 on 3 March, 86,399,000 + 1000 ms
    // ahead, and the one that fired is no longer pending.
    EXPECT_EQ(clock.pendingTimers(), 1);  // the next day's timer only
}

TEST_F(LifecycleTest, disposingTheContainerReleasesEveryTimerAndSubscription) {
    // Held by pointer so that the container can be destroyed while the subscriptions below are
    // still in scope.
    auto container = std::make_unique<ProviderContainer>(
        std::vector<ProviderOverride>{clockProvider.overrideWithValue(&clock)});
    QList<int> polled;
    auto polling = container->listen(pollingProvider, [&](int v) { polled << v; });
    auto today = container->listen(todayProvider, [](const QDate&) {});
    auto kept = container->listen(keptValueProvider, [](int) {});
    auto doubled = container->listen(scaledTickFamily(2), [](const AsyncValue<int>&) {});
    auto tripled = container->listen(scaledTickFamily(3), [](const AsyncValue<int>&) {});
    // Read once without a subscription; being kept alive, the node goes on listening to the tick
    // provider. It shares that provider's one ticker connection with the polling node.
    container->read(echoProvider);
    emit lifecycleTicker.ticked(7);
    EXPECT_EQ(polled, (QList<int>{7}));
    EXPECT_EQ(container->read(scaledTickFamily(3)).valueOr(0), 21);

    EXPECT_EQ(lifecycleTicker.listeners(), 3);  // the stream and two family members
    EXPECT_EQ(clock.pendingTimers(), 1);
    EXPECT_EQ(CountedTimer::alive, 2);  // the first poll's timer awaits its deferred delete
    endTurn();
    EXPECT_EQ(CountedTimer::alive, 1);
    EXPECT_EQ(CountedCell::alive, 1);

    // The counts that follow are taken without another endTurn(), so everything must be released
    // by the time this returns.
    container.reset();
    EXPECT_EQ(lifecycleTicker.listeners(), 0);
    EXPECT_EQ(clock.pendingTimers(), 0);
    EXPECT_EQ(CountedTimer::alive, 0);
    EXPECT_EQ(CountedCell::alive, 0);
    EXPECT_EQ(disposals, 3);  // two poll runs and the kept value's one run
    EXPECT_FALSE(polling.active());
    polling.close();  // harmless after the container went
}

TEST_F(LifecycleTest, aWidgetSubscriptionEndsWithItsWidget) {
    ProviderContainer container;
    auto widget = std::make_unique<QWidget>();
    QList<int> heard;
    // The widget stands in for a subscription object: the callback lasts as long as the widget
    // does.
    container.listen(pageValueProvider, widget.get(), [&](int v) { heard << v; });
    container.read(pageHolderProvider).set(1);
    EXPECT_EQ(heard, (QList<int>{1}));

    // The second set() happens in the same turn, while the node still exists, so the silence comes
    // from the ended subscription and not from a missing node.
    widget.reset();
    container.read(pageHolderProvider).set(2);
    EXPECT_EQ(heard, (QList<int>{1}));
    endTurn();
    EXPECT_FALSE(container.contains(pageValueProvider));

    // A widget that outlives its container is left alone.
    auto longer = std::make_unique<QWidget>();
    {
        ProviderContainer shortLived;
        shortLived.listen(pageValueProvider, longer.get(), [](int) {});
    }
    // The reverse order: the container went first, and destroying the widget now must not reach
    // back into it. There is no expectation to check; the test passes by getting through.
    longer.reset();
}

}  // namespace
}  // namespace velora
