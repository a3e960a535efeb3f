/*
 * Exercises providers whose value arrives later: a coroutine task behind a FutureProvider and a
 * signal source behind a StreamProvider. Each run of a task takes a fresh gate from a shared list
 * and suspends on it, so a test decides when and in which order runs finish by opening gates by
 * index. After an invalidation the tests call endTurn, by which time a node with a listener has
 * started its next run. The fixture resets the shared gates and counter and releases coroutines
 * that still wait.
 */
#include "core/providers/future_provider.h"
#include "core/providers/provider.h"
#include "core/providers/provider_container.h"
#include "core/providers/provider_family.h"
#include "core/providers/stream_provider.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <type_traits>

namespace velora {
namespace {

using testing::endTurn;
using testing::Gate;
using testing::Ticker;

// One gate per run of the task, in order.
std::vector<Gate<int>> gates;
// Counts the runs that got past their gate, whether or not their result was kept.
int afterAwait = 0;
// Returns a copy for the coroutine to keep in its own frame, because a later emplace_back may move
// the elements of the vector. The copy has to share its state with the stored gate: the test opens
// the one, the coroutine waits on the other.
Gate<int> nextGate() {
    gates.emplace_back();
    return gates.back();
}

// A coroutine body keeps its Ref across suspensions, so it takes it by value:
// a body taking Ref& does not convert.
static_assert(std::is_constructible_v<FutureProvider<int>::Body, QCoro::Task<int> (*)(Ref)>);
static_assert(!std::is_constructible_v<FutureProvider<int>::Body, QCoro::Task<int> (*)(Ref&)>);
static_assert(!std::is_constructible_v<FutureProviderFamily<int, int>::Body,
                                       QCoro::Task<int> (*)(Ref&, const int&)>);

// A negative number passed through the gate makes the run throw after its await, so
// gates[1].open(-1) gives a second run that fails.
const FutureProvider<int> countProvider{"countProvider", [](Ref ref) -> QCoro::Task<int> {
                                            auto gate = nextGate();
                                            const int value = co_await gate.wait();
                                            // Counted before the throw and before the Ref is used,
                                            // so it proves that the coroutine resumed even where
                                            // the result is dropped.
                                            ++afterAwait;
                                            if (value < 0) {
                                                throw std::runtime_error("backend refused");
                                            }
                                            (void)ref.mounted();
                                            co_return value;
                                        }};
// AutoDispose lets a test end the node by dropping its last subscription while the task still
// waits.
const FutureProvider<int> pageCountProvider{"pageCountProvider",
                                            [](Ref ref) -> QCoro::Task<int> {
                                                auto gate = nextGate();
                                                const int value = co_await gate.wait();
                                                ++afterAwait;
                                                // The node died meanwhile: this throws, and the
                                                // result goes nowhere.
                                                co_return value +
                                                    ref.read(countProvider).valueOr(0);
                                            },
                                            Lifetime::AutoDispose};
// A synchronous dependent that sees a plain int: 0 while there is no data, the old number during a
// reload.
const Provider<int> countOrZeroProvider{
    "countOrZeroProvider", [](Ref& ref) { return ref.watch(countProvider).valueOr(0); }};

Ticker asyncTicker;
const StreamProvider<int> asyncTickProvider{
    "tickProvider", [](Ref& ref, Emitter<int> emitter) {
        // The lifetime object is the context of the connection, so the connection ends with this
        // run of the provider. Without it each recomputation would leave another slot connected
        // and every tick would arrive more than once.
        QObject::connect(&asyncTicker, &Ticker::ticked, ref.lifetime(), [emitter](int v) {
            // A negative tick is passed on as an error and leaves the connection in place, so
            // later ticks still arrive.
            if (v < 0) {
                emitter.error(std::make_exception_ptr(std::runtime_error("sensor lost")));
            } else {
                emitter(v);
            }
        });
    }};

class AsyncProviderTest : public ::testing::Test {
protected:
    // The gates are global, and clearing them makes the indexes start at 0 in each test.
    void SetUp() override {
        gates.clear();
        afterAwait = 0;
    }
    void TearDown() override {
        for (auto& gate : gates) {  // no coroutine is left suspended
            if (gate.waiters() > 0) {
                gate.open(0);
            }
        }
        // Whatever the resumed runs left for the end of the turn is done here and not during the
        // next test.
        endTurn();
    }
};

TEST(AsyncValueTest, keepsItsDataWhileReloadingAndAnErrorHoldsNoValue) {
    struct Case {
        const char* what;
        AsyncValue<int> value;
        bool loading;
        bool hasValue;
        bool hasError;
        int valueOrMinus;
        const char* when;
    };
    const auto error = std::make_exception_ptr(std::runtime_error("lost"));
    // For a state that is both loading and filled, when() takes the data branch, so a reload keeps
    // showing 5. A reload after an error has nothing to carry over and shows as loading.
    const std::vector<Case> cases = {
        {"loading", AsyncValue<int>::loading(), true, false, false, -1, "loading"},
        {"data", AsyncValue<int>::data(5), false, true, false, 5, "data"},
        {"reloading", AsyncValue<int>::reloading(AsyncValue<int>::data(5)), true, true, false, 5,
         "data"},
        {"error", AsyncValue<int>::failure(error), false, false, true, -1, "error"},
        {"reloading after an error", AsyncValue<int>::reloading(AsyncValue<int>::failure(error)),
         true, false, false, -1, "loading"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.value.isLoading(), c.loading);
        EXPECT_EQ(c.value.hasValue(), c.hasValue);
        EXPECT_EQ(c.value.hasError(), c.hasError);
        EXPECT_EQ(c.value.valueOr(-1), c.valueOrMinus);
        EXPECT_STREQ(c.value.when([](int) { return "data"; }, [] { return "loading"; },
                                  [](std::exception_ptr) { return "error"; }),
                     c.when);
    }
    EXPECT_EQ(AsyncValue<int>::failure(error).errorMessage(), "lost");
    // value() rethrows the stored exception with its own type; with neither value nor error it
    // throws a ProviderError.
    EXPECT_THROW(AsyncValue<int>::failure(error).value(), std::runtime_error);
    EXPECT_THROW(AsyncValue<int>::loading().value(), ProviderError);
    EXPECT_EQ(AsyncValue<int>::data(1), AsyncValue<int>::data(1));
    // Equality takes in the state and not just the number, which is why a listener hears the step
    // from data to reloading.
    EXPECT_NE(AsyncValue<int>::data(1), AsyncValue<int>::reloading(AsyncValue<int>::data(1)));
}

TEST_F(AsyncProviderTest, aTaskIsLoadingThenDataAndKeepsItsDataWhileReloading) {
    ProviderContainer container;
    QList<AsyncValue<int>> heard;
    auto subscription =
        container.listen(countProvider, [&](const AsyncValue<int>& v) { heard << v; });
    EXPECT_TRUE(container.read(countProvider).isLoading());
    EXPECT_EQ(container.read(countOrZeroProvider), 0);

    // Opening the gate resumes the coroutine within this call, so the next read finds the result
    // without an endTurn.
    gates[0].open(12);
    EXPECT_EQ(container.read(countProvider), AsyncValue<int>::data(12));
    EXPECT_EQ(container.read(countOrZeroProvider), 12);

    container.invalidate(countProvider);
    // From here the second run waits on gates[1], and the 12 of the first stays readable.
    endTurn();
    const auto reloading = container.read(countProvider);
    EXPECT_TRUE(reloading.isReloading());
    EXPECT_EQ(reloading.valueOr(0), 12);
    EXPECT_EQ(container.read(countOrZeroProvider), 12);  // equal value: no change downstream

    gates[1].open(-1);
    const auto failed = container.read(countProvider);
    EXPECT_TRUE(failed.hasError());
    EXPECT_FALSE(failed.isLoading());
    EXPECT_FALSE(failed.hasValue());
    EXPECT_EQ(failed.errorMessage(), "backend refused");

    container.invalidate(countProvider);
    endTurn();
    EXPECT_TRUE(container.read(countProvider).isLoading());
    EXPECT_FALSE(container.read(countProvider).hasValue());  // an error kept no data

    // The loading state at the start is not among them: a listener hears the changes after it
    // joined, here data, reloading, error and loading.
    ASSERT_EQ(heard.size(), 4);
    EXPECT_EQ(heard[0], AsyncValue<int>::data(12));
    EXPECT_TRUE(heard[1].isReloading());
    EXPECT_TRUE(heard[2].hasError());
    EXPECT_TRUE(heard[3].isLoading());
}

TEST_F(AsyncProviderTest, aTaskOfAnEndedRunChangesNothing) {
    ProviderContainer container;
    QList<int> heard;
    auto subscription =
        container.listen(countProvider, [&](const AsyncValue<int>& v) { heard << v.valueOr(-1); });
    container.invalidate(countProvider);
    endTurn();
    ASSERT_EQ(gates.size(), 2u);
    // Both runs pass their gates, but the result of the first belongs to a run that has been
    // replaced and is dropped.
    gates[1].open(2);
    gates[0].open(1);  // the first run finishes last
    EXPECT_EQ(container.read(countProvider), AsyncValue<int>::data(2));
    // Going from loading to loading is no change; had it been heard, a -1 would stand before the
    // 2.
    EXPECT_EQ(heard, (QList<int>{2}));
    EXPECT_EQ(afterAwait, 2);
}

TEST_F(AsyncProviderTest, aTaskFinishingAfterItsNodeDiedChangesNothing) {
    // Held by pointer so that the container can be destroyed further down while a task is still
    // suspended.
    auto container = std::make_unique<ProviderContainer>();
    {
        // The subscription ends with this block, which leaves the node without a user while
        // gates[0] is still shut.
        auto subscription = container->listen(pageCountProvider, [](const AsyncValue<int>&) {});
    }
    endTurn();
    EXPECT_FALSE(container->contains(pageCountProvider));
    gates[0].open(3);  // resumes into a dead run; its Ref throws and nothing is stored
    EXPECT_EQ(afterAwait, 1);
    EXPECT_EQ(container->nodeCount(), 0);

    // This run waits on gates[1] when the container goes. The coroutine frame outlives its
    // container, so resuming it must not reach for the node.
    container->read(countProvider);
    container.reset();
    gates[1].open(4);  // the container is gone
    EXPECT_EQ(afterAwait, 2);
}

TEST_F(AsyncProviderTest, anOverriddenTaskSettlesAtOnce) {
    ProviderContainer container({countProvider.overrideWithValue(30)});
    EXPECT_EQ(container.read(countProvider), AsyncValue<int>::data(30));
    EXPECT_EQ(container.read(countOrZeroProvider), 30);
    // No gate was taken, so the overridden body did not run.
    EXPECT_TRUE(gates.empty());
}

TEST_F(AsyncProviderTest, aLiveValueFollowsItsSourceAndNotifiesOnlyOnChange) {
    ProviderContainer container;
    QList<AsyncValue<int>> heard;
    auto subscription =
        container.listen(asyncTickProvider, [&](const AsyncValue<int>& v) { heard << v; });
    EXPECT_TRUE(container.read(asyncTickProvider).isLoading());

    // Five ticks give four notifications: the second 1 equals the first and is dropped, and the 3
    // arrives although an error came before it.
    emit asyncTicker.ticked(1);
    emit asyncTicker.ticked(1);
    emit asyncTicker.ticked(2);
    emit asyncTicker.ticked(-1);
    EXPECT_TRUE(container.read(asyncTickProvider).hasError());
    EXPECT_EQ(container.read(asyncTickProvider).errorMessage(), "sensor lost");
    emit asyncTicker.ticked(3);

    ASSERT_EQ(heard.size(), 4);
    EXPECT_EQ(heard[0], AsyncValue<int>::data(1));
    EXPECT_EQ(heard[1], AsyncValue<int>::data(2));
    EXPECT_TRUE(heard[2].hasError());
    EXPECT_EQ(heard[3], AsyncValue<int>::data(3));

    // Recomputed, it subscribes anew and keeps the last event until the next.
    container.invalidate(asyncTickProvider);
    endTurn();
    // One and not two, since the connection of the earlier run has ended.
    EXPECT_EQ(asyncTicker.listeners(), 1);
    EXPECT_TRUE(container.read(asyncTickProvider).isReloading());
    emit asyncTicker.ticked(4);
    EXPECT_EQ(container.read(asyncTickProvider), AsyncValue<int>::data(4));
}

}  // namespace
}  // namespace velora
