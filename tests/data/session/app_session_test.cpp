// The session decision over every combination of its inputs, each fixed by an
// override, so that the order of the steps is what is under test.

#include "core/session/app_session_providers.h"
#include "core/session/session_providers.h"
#include "core/session/session_sync.h"
#include "data/session/auth_providers.h"
#include "support/migrated_db.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace velora {
namespace {

// Runs a table of input combinations through `appSessionProvider` and compares each derived
// session with the expected one. `cases()` builds the rows, `streamOf()` turns a row's state and
// value into an override, and the table test reads the result from a container of its own for each
// row, so no row sees another's state. An `Input` tells a stream that has not emitted yet from one
// that emitted an error or a value. The last test counts how often the sync state is built, to
// show that a local profile settles the answer without it.
enum class Input { loading, failed, none, value };

// The defaults describe a device with nothing stored: both ids emit an empty value, there is no
// staff and no backend user, and the session is locked. A row sets only what differs. An empty
// `pharmacy` means "not read yet", because the test turns it into a stream that never emits.
struct Case {
    std::string name;
    Input profileState = Input::value;
    std::optional<QString> profile;
    Input terminalState = Input::value;
    std::optional<QString> terminal;
    Input staffState = Input::value;
    QList<StaffMember> staff;
    std::optional<QString> user;
    bool hook = true;
    SessionSyncState sync;
    bool unlocked = false;
    std::optional<Pharmacy> pharmacy;
    AppSession expected;
};

// The last field says whether the person has a PIN. Amal exists in both forms because the decision
// turns on that flag alone.
const StaffMember amal{QStringLiteral("amal"), QStringLiteral("أمل"), QStringLiteral("owner"),
                       false};
const StaffMember basim{QStringLiteral("basim"), QStringLiteral("باسم"), QStringLiteral("cashier"),
                        true};
const StaffMember amalWithPin{QStringLiteral("amal"), QStringLiteral("أمل"),
                              QStringLiteral("owner"), true};

Pharmacy pharmacy() {
    Pharmacy p;
    p.id = QStringLiteral("ph-1");
    p.name = QStringLiteral("صيدلية النور");
    return p;
}

// T is deduced from both the provider and the value, so the two must agree exactly. The value is
// used only when the state is neither loading nor failed.
template <class T>
ProviderOverride streamOf(const StreamProvider<T>& provider, Input state, T value) {
    switch (state) {
        case Input::loading:
            // A stream that never emits keeps the provider loading for the whole test.
            return provider.overrideWith([](Ref&, Emitter<T>) {});
        case Input::failed:
            return provider.overrideWith([](Ref&, Emitter<T> out) {
                out.error(std::make_exception_ptr(std::runtime_error("read failed")));
            });
        default:
            return provider.overrideWithValue(std::move(value));
    }
}

SessionSyncState sync(bool reached, bool pulled, bool noTenant) {
    SessionSyncState s;
    s.serverReached = reached;
    s.pulledOnce = pulled;
    s.noTenant = noTenant;
    return s;
}

std::vector<Case> cases() {
    const auto id = [](const char* text) {
        return std::optional<QString>(QString::fromUtf8(text));
    };
    std::vector<Case> list;
    auto add = [&list](Case c) { list.push_back(std::move(c)); };
    // One Case is reused for every row. `c = {}` has to come first in each block, or fields of the
    // row before would leak into the next; `add(c)` stores a copy.
    Case c;

    c = {};
    c.name = "stored profile still loading";
    c.profileState = Input::loading;
    c.expected = SessionStarting{};
    add(c);

    c = {};
    c.name = "stored terminal still loading";
    c.profile = id("amal");
    // With the terminal read, this row would end as a sign-in, since "amal" is not in the empty
    // staff list. Expecting a start shows that the terminal is awaited before the profile is
    // looked up.
    c.terminalState = Input::loading;
    c.expected = SessionStarting{};
    add(c);

    c = {};
    c.name = "nobody stored, no backend session, staff with PINs";
    c.staff = {basim};
    // Basim has a PIN, yet no lock screen is offered: without a stored or backend identity nobody
    // on the device is recognised. The flag is false for the same reason.
    c.expected = SessionNeedsSignIn{false};
    add(c);

    c = {};
    c.name = "failed profile read counts as none";
    c.profileState = Input::failed;
    c.staff = {basim};
    c.expected = SessionNeedsSignIn{false};
    add(c);

    c = {};
    c.name = "stored profile not local, no backend session";
    c.profile = id("gone");
    c.staff = {basim};
    c.expected = SessionNeedsSignIn{false};
    add(c);

    c = {};
    c.name = "staff not read yet, no backend session";
    c.profile = id("basim");
    // Staff that is still loading acts like an empty list rather than holding the session at the
    // start, so "basim" is not found.
    c.staffState = Input::loading;
    c.expected = SessionNeedsSignIn{false};
    add(c);

    c = {};
    c.name = "hook missing is tested before the sync state";
    c.user = id("newcomer");
    c.hook = false;
    // With the hook present, these flags would lead to the pharmacy step, as in the rows below.
    // Only the order of the tests gives the expected result.
    c.sync = sync(true, true, true);
    c.expected = SessionHookMissing{};
    add(c);

    c = {};
    c.name = "syncing, server not reached";
    c.user = id("newcomer");
    c.sync = sync(false, false, false);
    c.expected = SessionSyncing{false};
    add(c);

    c = {};
    c.name = "syncing, server reached";
    c.user = id("newcomer");
    c.sync = sync(true, false, false);
    c.expected = SessionSyncing{true};
    add(c);

    c = {};
    c.name = "no tenant";
    c.user = id("newcomer");
    // `noTenant` is enough by itself; no completed pull is needed.
    c.sync = sync(true, false, true);
    c.expected = SessionNeedsPharmacy{};
    add(c);

    c = {};
    c.name = "a pull completed without the profile";
    c.user = id("newcomer");
    c.sync = sync(true, true, false);
    c.expected = SessionNeedsPharmacy{};
    add(c);

    c = {};
    c.name = "locked, no backend session, a colleague has a PIN";
    c.profile = id("amal");
    c.staff = {amal, basim};
    // Only people with a PIN are listed, so Amal is left out. The second field names her as the
    // stored person who cannot unlock.
    c.expected = SessionLocked{{basim}, id("amal")};
    add(c);

    c = {};
    c.name = "locked, no backend session, nobody has a PIN";
    c.profile = id("amal");
    c.staff = {amal};
    // True here, unlike the sign-in rows above: the stored person is known locally, but the list
    // of PIN holders would be empty.
    c.expected = SessionNeedsSignIn{true};
    add(c);

    c = {};
    c.name = "locked, backend open, the person has no PIN";
    c.profile = id("amal");
    c.user = id("amal");
    c.staff = {amal, basim};
    // The open backend session is the only difference from the row where a colleague has a PIN. It
    // turns the lock screen into a request for Amal's own PIN.
    c.expected = SessionNeedsPin{QStringLiteral("amal"), QStringLiteral("أمل")};
    add(c);

    c = {};
    c.name = "locked, backend open, the person has a PIN";
    // No profile is stored, so the backend user's id identifies the person.
    c.user = id("amal");
    c.staff = {amalWithPin, basim};
    c.expected = SessionLocked{{amalWithPin, basim}, std::nullopt};
    add(c);

    c = {};
    c.name = "the stored profile wins over the backend user";
    c.profile = id("basim");
    c.user = id("amal");
    c.staff = {amal, basim};
    c.unlocked = true;
    c.terminal = id("t-1");
    // Had the backend user won, Amal's missing PIN would have given a request for a PIN instead.
    c.expected = SessionReady{};
    add(c);

    c = {};
    c.name = "unlocked without a PIN";
    c.profile = id("amal");
    c.staff = {amal};
    c.unlocked = true;
    c.terminal = id("t-1");
    // Being unlocked and having a terminal does not excuse a missing PIN.
    c.expected = SessionNeedsPin{QStringLiteral("amal"), QStringLiteral("أمل")};
    add(c);

    c = {};
    c.name = "unlocked with a terminal id that no row has";
    c.profile = id("basim");
    c.staff = {basim};
    c.unlocked = true;
    // Only the presence of an id counts; it is not matched against known terminals.
    c.terminal = id("no-such-terminal");
    c.expected = SessionReady{};
    add(c);

    c = {};
    c.name = "needs terminal, pharmacy not read yet";
    c.profile = id("basim");
    c.staff = {basim};
    c.unlocked = true;
    // The terminal step carries the pharmacy's id and name, so it has to wait for them.
    c.expected = SessionStarting{};
    add(c);

    c = {};
    c.name = "needs terminal";
    c.profile = id("basim");
    c.staff = {basim};
    c.unlocked = true;
    c.pharmacy = pharmacy();
    // "T1" is the code that the test's override of `usedTerminalCodesProvider` supplies.
    c.expected = SessionNeedsTerminal{QStringLiteral("ph-1"), QStringLiteral("صيدلية النور"),
                                      QStringLiteral("basim"), QStringLiteral("cashier"),
                                      QStringList{QStringLiteral("T1")}};
    add(c);
    return list;
}

TEST(AppSessionTest, DecisionTable) {
    testing::ensureCoreApp();
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        // Copied so that the builder below holds its own bool instead of a reference to the row.
        const bool unlocked = c.unlocked;
        ProviderContainer container({
            streamOf(activeProfileIdProvider, c.profileState, c.profile),
            streamOf(provisionedTerminalIdProvider, c.terminalState, c.terminal),
            streamOf(localStaffProvider, c.staffState, c.staff),
            cloudUserIdProvider.overrideWithValue(c.user),
            accessClaimsProvider.overrideWithValue(AccessClaims{c.hook, std::nullopt}),
            sessionSyncStateProvider.overrideWithValue(c.sync),
            sessionUnlockedProvider.overrideWith(
                [unlocked](Ref&) { return std::make_unique<SessionUnlocked>(unlocked); }),
            streamOf(pharmacyProvider, c.pharmacy ? Input::value : Input::loading, c.pharmacy),
            usedTerminalCodesProvider.overrideWithValue(QStringList{QStringLiteral("T1")}),
        });
        const AppSession session = container.read(appSessionProvider);
        // Comparing the names first makes a failure readable, since the equality check below can
        // only report "false". That check also covers the fields, such as the flag of
        // `SessionNeedsSignIn`.
        EXPECT_EQ(appSessionName(session), appSessionName(c.expected));
        EXPECT_TRUE(session == c.expected);
    }
}

// The claims and the sync state are read only on the path that needs them.
TEST(AppSessionTest, ReadsTheSyncStateOnlyWithoutALocalProfile) {
    testing::ensureCoreApp();
    int syncReads = 0;
    ProviderContainer container({
        activeProfileIdProvider.overrideWithValue(QStringLiteral("basim")),
        provisionedTerminalIdProvider.overrideWithValue(std::nullopt),
        localStaffProvider.overrideWithValue(QList<StaffMember>{basim}),
        cloudUserIdProvider.overrideWithValue(std::nullopt),
        sessionSyncStateProvider.overrideWith([&syncReads](Ref&) {
            ++syncReads;
            return SessionSyncState{};
        }),
    });
    // Basim has a PIN and no backend session is open, so the result is the lock screen. The
    // unlocked state is not overridden, so this also relies on it starting out locked.
    EXPECT_TRUE(std::holds_alternative<SessionLocked>(container.read(appSessionProvider)));
    EXPECT_EQ(syncReads, 0);
    // Stronger than the count: the container holds no entry for the provider at all.
    EXPECT_FALSE(container.contains(sessionSyncStateProvider));
}

}  // namespace
}  // namespace velora
