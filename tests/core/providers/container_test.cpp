/*
 * Checks how a ProviderContainer builds, caches, invalidates and disposes the nodes behind
 * providers. The providers are constants shared by the tests, while the computed values belong to
 * a container, so two containers can give different values for one provider. A watch inside a body
 * records a dependency; when a state holder changes, what depends on it is rebuilt at once if a
 * listener waits, otherwise at the next read. Many bodies count their runs in a shared struct that
 * the fixture resets, and the tests compare these counts with the values read.
 */
#include "core/providers/provider.h"
#include "core/providers/provider_container.h"
#include "core/providers/provider_family.h"
#include "core/providers/state_holder_provider.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace velora {
namespace {

using testing::Cell;
using testing::endTurn;

// Build counters, reset by each test's fixture.
struct Counts {
    int lazy = 0;
    int branch = 0;
    int parity = 0;
    int label = 0;
    int noEquality = 0;
    int afterNoEquality = 0;
    int family = 0;
};
Counts counts;

const Provider<int> lazyProvider{"lazyProvider", [](Ref&) {
                                     ++counts.lazy;
                                     return 42;
                                 }};
const Provider<int> plusOneProvider{"plusOneProvider",
                                    [](Ref& ref) { return ref.watch(lazyProvider) + 1; }};

// Starts true, so branchProvider begins with the 1 of a and not the 100 of b.
const StateHolderProvider<Cell<bool>> flagProvider{
    "flagProvider", [](Ref&) { return std::make_unique<Cell<bool>>(true); }};
const StateHolderProvider<Cell<int>> aProvider{"aProvider",
                                               [](Ref&) { return std::make_unique<Cell<int>>(1); }};
const StateHolderProvider<Cell<int>> bProvider{
    "bProvider", [](Ref&) { return std::make_unique<Cell<int>>(100); }};

// Watches a or b, never both.
const Provider<int> branchProvider{"branchProvider", [](Ref& ref) {
                                       ++counts.branch;
                                       // The flag is watched in every run, but ?: evaluates just
                                       // one of the other two watches. Dependencies are therefore
                                       // those of the latest run, and a branch that is no longer
                                       // taken stops causing rebuilds.
                                       return ref.watch(flagProvider).state()
                                                  ? ref.watch(aProvider).state()
                                                  : ref.watch(bProvider).state();
                                   }};

const StateHolderProvider<Cell<int>> sourceProvider{
    "sourceProvider", [](Ref&) { return std::make_unique<Cell<int>>(0); }};
// Maps many source states to two values, so a change such as 1 to 3 reruns this body without
// changing its result, and the change goes no further.
const Provider<int> parityProvider{"parityProvider", [](Ref& ref) {
                                       ++counts.parity;
                                       return ref.watch(sourceProvider).state() % 2;
                                   }};
const Provider<QString> labelProvider{"labelProvider", [](Ref& ref) {
                                          ++counts.label;
                                          return ref.watch(parityProvider) ? QStringLiteral("odd")
                                                                           : QStringLiteral("even");
                                      }};

// Carries the same parity as parityProvider but cannot be compared with ==. The two chains differ
// in that point, so their counters show what equality saves.
struct NoEquality {
    int parity = 0;
};
const Provider<NoEquality> noEqualityProvider{
    "noEqualityProvider", [](Ref& ref) {
        ++counts.noEquality;
        return NoEquality{ref.watch(sourceProvider).state() % 2};
    }};
const Provider<int> afterNoEqualityProvider{"afterNoEqualityProvider", [](Ref& ref) {
                                                ++counts.afterNoEquality;
                                                return ref.watch(noEqualityProvider).parity;
                                            }};

const ProviderFamily<int, QString> lengthFamily{"lengthFamily", [](Ref&, const QString& text) {
                                                    ++counts.family;
                                                    return static_cast<int>(text.size());
                                                }};
// KeepAlive makes these members outlast a turn without a listener, in contrast to those of
// lengthFamily.
const ProviderFamily<int, int> keptFamily{"keptFamily", [](Ref&, const int& n) { return n * n; },
                                          Lifetime::KeepAlive};

// RequiredOverride stands in place of a body. There is nothing to compute, so a container that
// does not override this provider throws a ProviderError with this text when it is read.
const Provider<int> requiredProvider{"requiredProvider",
                                     RequiredOverride{"AppDatabase.open() has not completed yet."}};
const Provider<int> usesRequiredProvider{"usesRequiredProvider",
                                         [](Ref& ref) { return ref.watch(requiredProvider) * 10; }};
// With no text given, the message is made from the name of the provider.
const Provider<int> requiredWithoutMessageProvider{"requiredWithoutMessageProvider",
                                                   RequiredOverride{}};

// Declared ahead of its definition because the two bodies name each other. The lambdas run on a
// read, when both constants have been initialised.
extern const Provider<int> cycleAProvider;
const Provider<int> cycleBProvider{"cycleBProvider",
                                   [](Ref& ref) { return ref.watch(cycleAProvider); }};
const Provider<int> cycleAProvider{"cycleAProvider",
                                   [](Ref& ref) { return ref.watch(cycleBProvider) + 1; }};

// Consulted in each run of failingProvider, but it is no provider itself: changing it marks
// nothing as stale, so the test has to invalidate by hand.
bool failing = true;
const Provider<int> failingProvider{"failingProvider", [](Ref&) {
                                        if (failing) {
                                            throw std::runtime_error("no stock table");
                                        }
                                        return 7;
                                    }};
const Provider<int> afterFailingProvider{"afterFailingProvider",
                                         [](Ref& ref) { return ref.watch(failingProvider) * 2; }};

class ProviderContainerTest : public ::testing::Test {
protected:
    void SetUp() override {
        counts = {};
        failing = true;
    }
};

TEST_F(ProviderContainerTest, createsNodesOnFirstReadAndCachesThemPerContainer) {
    ProviderContainer container;
    EXPECT_FALSE(container.contains(lazyProvider));
    EXPECT_EQ(counts.lazy, 0);

    // Builds lazyProvider on the way, so the direct read after it finds the 42 ready and the count
    // stays at 1.
    EXPECT_EQ(container.read(plusOneProvider), 43);
    EXPECT_EQ(container.read(lazyProvider), 42);
    EXPECT_EQ(container.read(plusOneProvider), 43);
    EXPECT_TRUE(container.contains(lazyProvider));
    EXPECT_EQ(counts.lazy, 1);

    // A second container has its own node for the same provider, so the body runs once more.
    ProviderContainer other;
    EXPECT_EQ(other.read(lazyProvider), 42);
    EXPECT_EQ(counts.lazy, 2);
}

// Each step changes one input, then reads the branch; only a change on the
// branch taken may rebuild it.
TEST_F(ProviderContainerTest, watchesOnlyTheBranchTaken) {
    // builds is a running total after the step, not the number of builds the step caused.
    struct Step {
        const char* what;
        std::function<void(ProviderContainer&)> act;
        int value;
        int builds;
    };
    // Setting b to 200 costs nothing while a is watched; switching the flag then gives 200 at
    // build 3. From there a may change without effect, and b at 300 gives build 4. Setting the
    // flag to false again leaves the state equal and causes no build.
    const std::vector<Step> steps = {
        {"first read", [](ProviderContainer&) {}, 1, 1},
        {"b is not watched", [](ProviderContainer& c) { c.read(bProvider).set(200); }, 1, 1},
        {"a is watched", [](ProviderContainer& c) { c.read(aProvider).set(2); }, 2, 2},
        {"switch to b", [](ProviderContainer& c) { c.read(flagProvider).set(false); }, 200, 3},
        {"a no longer watched", [](ProviderContainer& c) { c.read(aProvider).set(3); }, 200, 3},
        {"b now watched", [](ProviderContainer& c) { c.read(bProvider).set(300); }, 300, 4},
        {"same flag again", [](ProviderContainer& c) { c.read(flagProvider).set(false); }, 300, 4},
    };
    ProviderContainer container;
    int heard = 0;
    // Listening builds the branch, which is the one build expected before anything has changed.
    auto subscription = container.listen(branchProvider, [&](int) { ++heard; });
    int expectedHeard = 0;
    int lastValue = 1;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        step.act(container);
        // Starting from the 1 built on listening, just a step that changes the value should reach
        // the listener.
        if (step.value != lastValue) {
            ++expectedHeard;
        }
        lastValue = step.value;
        EXPECT_EQ(counts.branch, step.builds);
        EXPECT_EQ(heard, expectedHeard);  // the listener pulled the rebuild at once
        EXPECT_EQ(container.read(branchProvider), step.value);
        // Checked again after the read, which has to use the cached value and must not build.
        EXPECT_EQ(counts.branch, step.builds);
    }
}

TEST_F(ProviderContainerTest, notifiesDependentsOnlyWhenTheValueDiffers) {
    // The builds are running totals that include the one made by listening, so the first step
    // already expects 2.
    struct Step {
        int source;
        int parityBuilds;
        int labelBuilds;
        int heard;
        int noEqualityBuilds;
        int afterNoEqualityBuilds;
    };
    // Parity is recomputed on every change of the source; the label only when
    // the parity changes. The same parity without operator== (NoEquality)
    // always counts as changed, so what watches it is rebuilt every time.
    const std::vector<Step> steps = {
        {1, 2, 2, 1, 2, 2}, {3, 3, 2, 1, 3, 3},
        {3, 3, 2, 1, 3, 3},  // an equal state notifies nobody at all
        {4, 4, 3, 2, 4, 4}, {6, 5, 3, 2, 5, 5},
    };
    ProviderContainer container;
    QStringList heard;
    auto label = container.listen(labelProvider, [&](const QString& v) { heard << v; });
    // The callback does nothing, but having a listener makes the container rebuild this chain at
    // once, so its counters move without a read.
    auto after = container.listen(afterNoEqualityProvider, [](int) {});
    EXPECT_EQ(counts.label, 1);
    for (const auto& step : steps) {
        SCOPED_TRACE(step.source);
        container.read(sourceProvider).set(step.source);
        EXPECT_EQ(counts.parity, step.parityBuilds);
        EXPECT_EQ(counts.label, step.labelBuilds);
        EXPECT_EQ(heard.size(), step.heard);
        EXPECT_EQ(counts.noEquality, step.noEqualityBuilds);
        EXPECT_EQ(counts.afterNoEquality, step.afterNoEqualityBuilds);
    }
    // After the initial 0 the sources 1, 3, 3, 4, 6 have the parities 1, 1, 1, 0, 0. That makes
    // two changes and two texts; the "even" present at the start is not reported.
    EXPECT_EQ(heard, (QStringList{"odd", "even"}));
}

TEST_F(ProviderContainerTest, dependentsRecomputeBeforeAReaderSeesThem) {
    ProviderContainer container;
    EXPECT_EQ(container.read(labelProvider), "even");
    container.read(sourceProvider).set(5);  // nobody listens: nothing is recomputed yet
    EXPECT_EQ(counts.label, 1);
    // The read brings parity up to date first, 0 to 1, and then rebuilds the label, so the reader
    // does not get the stale text.
    EXPECT_EQ(container.read(labelProvider), "odd");
    EXPECT_EQ(counts.label, 2);
}

TEST_F(ProviderContainerTest, familyGivesOneProviderAndOneNodePerArgument) {
    // Compared by address: equal arguments have to lead to the same provider object, or one
    // argument could end up with two nodes.
    EXPECT_EQ(&lengthFamily(QStringLiteral("abc")), &lengthFamily(QStringLiteral("abc")));
    EXPECT_NE(&lengthFamily(QStringLiteral("abc")), &lengthFamily(QStringLiteral("abcd")));
    EXPECT_EQ(lengthFamily(QStringLiteral("abc")).name(), "lengthFamily(abc)");
    EXPECT_EQ(keptFamily(3).name(), "keptFamily(3)");

    ProviderContainer container;
    auto s1 = container.listen(lengthFamily(QStringLiteral("abc")), [](int) {});
    auto s2 = container.listen(lengthFamily(QStringLiteral("abcd")), [](int) {});
    // The same text put together in another way, since arguments match by value. This listener
    // shares the node of s1, so three listeners cost two runs of the body.
    auto s3 = container.listen(lengthFamily(QString("ab") + "c"), [](int) {});
    EXPECT_EQ(container.read(lengthFamily(QStringLiteral("abc"))), 3);
    EXPECT_EQ(container.read(lengthFamily(QStringLiteral("abcd"))), 4);
    EXPECT_EQ(counts.family, 2);

    // Families are auto-dispose unless asked; members die one by one.
    s2.close();
    // A single read without a listener creates this node, and KeepAlive holds it past the end of
    // the turn.
    EXPECT_EQ(container.read(keptFamily(4)), 16);
    // Unused nodes are gone once the turn has ended. s1 and s3 still hold "abc", while nobody
    // holds "abcd" any more.
    endTurn();
    EXPECT_TRUE(container.contains(lengthFamily(QStringLiteral("abc"))));
    EXPECT_FALSE(container.contains(lengthFamily(QStringLiteral("abcd"))));
    EXPECT_TRUE(container.contains(keptFamily(4)));
}

TEST_F(ProviderContainerTest, overridesReplaceProvidersForTheLifeOfTheirContainer) {
    // Dependents see the replacements: plusOneProvider gives 1 + 1 and usesRequiredProvider 5 *
    // 10. Overriding the member for "x" leaves its family alone, so "xy" is still computed as 2.
    ProviderContainer container({
        lazyProvider.overrideWithValue(1),
        requiredProvider.overrideWithValue(5),
        lengthFamily(QStringLiteral("x")).overrideWith([](Ref&) { return 99; }),
    });
    EXPECT_EQ(container.read(plusOneProvider), 2);
    EXPECT_EQ(container.read(usesRequiredProvider), 50);
    EXPECT_EQ(container.read(lengthFamily(QStringLiteral("x"))), 99);
    EXPECT_EQ(container.read(lengthFamily(QStringLiteral("xy"))), 2);
    EXPECT_EQ(counts.lazy, 0);

    // The first container still lives here, yet its overrides do not reach this one.
    ProviderContainer plain;
    EXPECT_EQ(plain.read(plusOneProvider), 43);
}

TEST_F(ProviderContainerTest, aRequiredOverrideMissingFailsWithItsOwnMessage) {
    ProviderContainer container;
    struct Case {
        const char* what;
        std::function<void()> read;
        std::string message;
    };
    // The error passes through a dependent unchanged, so the text is that of the provider lacking
    // an override and not of the one that was read.
    const std::vector<Case> cases = {
        {"direct", [&] { container.read(requiredProvider); },
         "AppDatabase.open() has not completed yet."},
        {"through a dependent", [&] { container.read(usesRequiredProvider); },
         "AppDatabase.open() has not completed yet."},
        {"default message", [&] { container.read(requiredWithoutMessageProvider); },
         "requiredWithoutMessageProvider must be overridden in its container"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            c.read();
            // ADD_FAILURE lets the remaining cases run, where FAIL would leave the test.
            ADD_FAILURE() << "no error";
        } catch (const ProviderError& e) {
            EXPECT_EQ(e.code(), ProviderError::Code::MissingOverride);
            EXPECT_EQ(e.what(), c.message);
        }
    }
}

TEST_F(ProviderContainerTest, aProviderOverriddenTwiceIsRefused) {
    // The constructor itself throws, before any provider is read.
    EXPECT_THROW(
        ProviderContainer({lazyProvider.overrideWithValue(1), lazyProvider.overrideWithValue(2)}),
        ProviderError);
}

TEST_F(ProviderContainerTest, aCycleFailsNamingTheProviders) {
    ProviderContainer container;
    try {
        container.read(cycleAProvider);
        FAIL() << "no error";
    } catch (const ProviderError& e) {
        EXPECT_EQ(e.code(), ProviderError::Code::Cycle);
        // The path begins with the provider that was read and ends where it is met again, so the
        // same name stands at both ends.
        EXPECT_STREQ(e.what(),
                     "Cycle between providers: cycleAProvider -> cycleBProvider -> cycleAProvider");
    }
}

TEST_F(ProviderContainerTest, aFailingBodyRethrowsToReadersUntilItRecovers) {
    ProviderContainer container;
    // The exception of failingProvider comes through its dependent with its type intact.
    EXPECT_THROW(container.read(afterFailingProvider), std::runtime_error);
    EXPECT_THROW(container.read(failingProvider), std::runtime_error);
    failing = false;
    // Invalidating the provider that failed is enough: the dependent recovers on its next read and
    // gives 7 * 2 = 14.
    container.invalidate(failingProvider);
    EXPECT_EQ(container.read(afterFailingProvider), 14);
}

}  // namespace
}  // namespace velora

namespace velora {
namespace {

// The value is the length of the argument, 10 for a date such as 2026-01-07. No lifetime is given,
// so members without a user may go.
const ProviderFamily<int, QString> dayFamily{"dayFamily",
                                             [](Ref&, const QString& day) { return day.size(); }};

TEST(ProviderFamilyMembers, membersNobodyUsesAreForgottenAndOverriddenOnesKept) {
    {
        // The inner block ends the container before the last count, which then shows the members
        // that remain without it.
        ProviderContainer container({dayFamily(QStringLiteral("pinned")).overrideWithValue(-1)});
        // Padding to two digits gives fifty different arguments of ten characters each. They are
        // read without being listened to, so all of them can go at the end of the turn.
        for (int day = 1; day <= 50; ++day)
            EXPECT_EQ(container.read(dayFamily(
                          QStringLiteral("2026-01-%1").arg(day, 2, 10, QLatin1Char('0')))),
                      10);
        EXPECT_EQ(container.read(dayFamily(QStringLiteral("pinned"))), -1);
        auto watched = container.listen(dayFamily(QStringLiteral("today")), [](int) {});
        // A member in use has to stay the same object across the turn, so its address is kept for
        // comparison.
        const auto* member = &dayFamily(QStringLiteral("today"));
        testing::endTurn();
        // Only the watched member and the overridden one are left.
        EXPECT_EQ(dayFamily.memberCount(), 2u);
        EXPECT_EQ(&dayFamily(QStringLiteral("today")), member);
        EXPECT_EQ(container.read(dayFamily(QStringLiteral("2026-01-07"))), 10);  // made again
    }
    // The listener on "today" and the member made again went out of use with the container; they
    // are forgotten by the end of this turn.
    testing::endTurn();
    EXPECT_EQ(dayFamily.memberCount(), 1u);  // the overridden one stays: overrides name it
}

}  // namespace
}  // namespace velora
