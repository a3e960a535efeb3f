// The session actions in a container over the stand-in: what each action
// does to the unlocked flag and its progress, the download after onboarding,
// provisioning, and the errors of the device's own database.

#include "account_fixture.h"
#include "core/auth/pin_hash.h"
#include "core/providers/provider_container.h"
#include "core/session/app_session_providers.h"
#include "core/session/root_providers.h"
#include "core/session/session_providers.h"
#include "core/session/session_sync.h"
#include "data/session/auth_providers.h"

namespace velora {
namespace {

using testing::AccountFixture;
using testing::await;

class SessionActionsTest : public AccountFixture {
protected:
    void SetUp() override {
        AccountFixture::SetUp();
        m_container = std::make_unique<ProviderContainer>(std::vector<ProviderOverride>{
            databaseProvider.overrideWithValue(m_pool),
            supabaseProvider.overrideWithValue(m_client.get()),
            clockProvider.overrideWithValue(&m_clock),
            sessionPullProvider.overrideWith([this](Ref&) -> SessionPull {
                return [this]() -> QCoro::Task<SessionPullStatus> {
                    ++m_pulls;
                    // The status is read when the pull runs, not when the container is built, so a
                    // test may set m_pullStatus at any time before the action.
                    co_return m_pullStatus;
                };
            }),
            sessionPushSignOutProvider.overrideWith([this](Ref&) -> SessionPushSignOut {
                return [this]() -> QCoro::Task<> {
                    ++m_pushSignOuts;
                    co_return;
                };
            }),
        });
    }
    void TearDown() override {
        // The overrides hold plain pointers to the client and the clock and lambdas that capture
        // the fixture, so the container ends before the base fixture takes its parts down.
        m_container.reset();
        AccountFixture::TearDown();
    }

    SessionActions& actions() { return m_container->read(sessionActionsProvider); }
    bool isUnlocked() { return m_container->read(sessionUnlockedProvider).isUnlocked(); }
    // Refers to the state the actions hold at present. A test that wants to keep a state for later
    // has to copy it.
    const ActionState& actionState() { return actions().state(); }

    // The arguments are fixed on purpose of use: calling this twice asks for the very same
    // creation again, which the repeated-creation test relies on.
    QCoro::Task<AuthResult> create() {
        return actions().createPharmacy(250, std::nullopt, QStringLiteral("06:00"), std::nullopt,
                                        QStringLiteral("صيدلية النور"), QStringLiteral("أمل"));
    }

    // The owner has the PIN 1357, stored as a hash, and can unlock at once. The cashier has none,
    // so setPin() gives this profile its first one.
    void seedStaff() {
        seedPharmacy();
        seedProfile(QStringLiteral("owner"), "owner", await(PinHash::hash(QStringLiteral("1357"))),
                    1, "أمل");
        seedProfile(QStringLiteral("cashier"), "cashier", std::nullopt, 1, "باسم");
    }

    std::unique_ptr<ProviderContainer> m_container;
    int m_pulls = 0;
    int m_pushSignOuts = 0;
    SessionPullStatus m_pullStatus = SessionPullStatus::synced;
};

TEST_F(SessionActionsTest, ALocalDatabaseErrorEndsTheActionAsALocalError) {
    account();
    seedStaff();
    // Builds the actions while the pool is still open, so that the closed database is met inside
    // each action and not while the providers are being set up.
    actions();
    await(pool().close());
    struct Row {
        const char* name;
        // A row holds a function and not a running task. The action starts only when its turn
        // comes, so the state checked after it is its own and not that of a later row.
        std::function<QCoro::Task<AuthResult>()> run;
    };
    const std::vector<Row> rows = {
        {"signIn", [this] { return actions().signIn(std::nullopt, kPassword, kPhone); }},
        {"unlock",
         [this] { return actions().unlock(QStringLiteral("1357"), QStringLiteral("owner")); }},
        {"setPin",
         [this] { return actions().setPin(QStringLiteral("2580"), QStringLiteral("owner")); }},
        {"claimInvitation", [this] { return actions().claimInvitation(); }},
        {"provisionTerminal",
         [this] {
             return actions().provisionTerminal(QStringLiteral("T1"), QString(),
                                                QStringLiteral("ph"), QStringLiteral("owner"));
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const AuthResult result = await(row.run());
        EXPECT_EQ(result.failure, AuthFailure::localError);
        EXPECT_FALSE(result.detail) << "no SQLite text for a person";
        // The local error has to end up in the progress state as well as in the result, since a
        // screen may follow either of them.
        EXPECT_TRUE(std::holds_alternative<ActionFailed>(actionState()));
    }
    EXPECT_FALSE(isUnlocked());
}

TEST_F(SessionActionsTest, SignInUnlockSetPinAndLockMoveTheFlag) {
    account();
    // account() leaves the client signed in. Signing out first makes the sign-in below start from
    // nothing.
    await(m_client->signOut());
    seedStaff();
    const AuthResult refused =
        await(actions().signIn(std::nullopt, QStringLiteral("wrong"), kPhone));
    // A refused sign-in must leave the flag down, and the attempt after it must be able to replace
    // the failed state with a done one.
    EXPECT_EQ(refused.failure, AuthFailure::wrongCredentials);
    EXPECT_TRUE(std::holds_alternative<ActionFailed>(actionState()));
    EXPECT_FALSE(isUnlocked());

    EXPECT_TRUE(await(actions().signIn(std::nullopt, kPassword, kPhone)).ok());
    EXPECT_TRUE(std::holds_alternative<ActionDone>(actionState()));
    EXPECT_TRUE(isUnlocked());

    actions().lock();
    EXPECT_FALSE(isUnlocked());
    // Locking also clears the progress, so the finished sign-in from before is not still shown as
    // done.
    EXPECT_TRUE(std::holds_alternative<ActionIdle>(actionState()));

    EXPECT_EQ(await(actions().unlock(QStringLiteral("0000"), QStringLiteral("owner"))).failure,
              AuthFailure::wrongPin);
    EXPECT_FALSE(isUnlocked()) << "a failed unlock leaves the flag";
    EXPECT_TRUE(await(actions().unlock(QStringLiteral("1357"), QStringLiteral("owner"))).ok());
    EXPECT_TRUE(isUnlocked());

    // The cashier had no PIN until now. It is set while the owner is unlocked, and the flag stays
    // with that session.
    EXPECT_TRUE(await(actions().setPin(QStringLiteral("2580"), QStringLiteral("cashier"))).ok());
    EXPECT_TRUE(isUnlocked()) << "setting a PIN leaves the flag";
    actions().lock();
    // Four equal digits are refused as too weak. The device was locked just before, so this also
    // shows that setPin() does not unlock.
    EXPECT_EQ(await(actions().setPin(QStringLiteral("1111"), QStringLiteral("cashier"))).failure,
              AuthFailure::weakPin);
    EXPECT_FALSE(isUnlocked());
    // The event is written after lock() has returned, hence the wait. Two locks lead to one event:
    // the first followed the sign-in of an account without a local profile, the second an unlock
    // as the owner.
    settle([this] { return count("SELECT count(*) FROM login_events WHERE kind = 'lock'") == 1; });
    EXPECT_EQ(count("SELECT count(*) FROM login_events WHERE kind = 'lock'"), 1)
        << "the signed-in account has no local profile";
}

TEST_F(SessionActionsTest, SignOutWaitsForThePushStepAndSurvivesADroppedLogout) {
    ASSERT_TRUE(await(actions().signUp(std::nullopt, kPassword, std::nullopt, kPhone)).ok());
    EXPECT_TRUE(isUnlocked());
    // The backend never answers the logout. The device must still end up signed out, with the user
    // and the stored profile id gone, because leaving cannot depend on a connection.
    m_standin->dropNext("logout");
    await(actions().signOut());
    EXPECT_EQ(m_pushSignOuts, 1);
    EXPECT_FALSE(isUnlocked());
    EXPECT_FALSE(m_client->userId());
    EXPECT_FALSE(stateOf(QStringLiteral("profile_id")));
    EXPECT_TRUE(std::holds_alternative<ActionIdle>(actionState()));
    // The provider is read at once, without waiting for it to settle, so it may still be starting
    // instead of already asking for a sign-in.
    EXPECT_TRUE(std::holds_alternative<SessionNeedsSignIn>(m_container->read(appSessionProvider)) ||
                std::holds_alternative<SessionStarting>(m_container->read(appSessionProvider)));
}

TEST_F(SessionActionsTest, CreatingAPharmacyShowsItsTwoStepsAndDownloads) {
    account();
    std::vector<ActionState> seen;
    // Copies the state at each change. The state at the end would show only that the action is
    // done, not the steps it went through.
    QObject::connect(&actions(), &StateHolderBase::changed, &actions(),
                     [this, &seen] { seen.push_back(actionState()); });
    EXPECT_TRUE(await(create()).ok());
    EXPECT_EQ(m_pulls, 1);
    // Step 1 is the creation on the backend. The token refresh and the download share step 2, as
    // no further state comes between it and the end.
    const std::vector<ActionState> expected = {ActionBusy{1}, ActionBusy{2}, ActionDone{}};
    EXPECT_EQ(seen, expected);
}

TEST_F(SessionActionsTest, ARefreshThatFailsAfterCreationIsRetriedWhileBusy) {
    account();
    // Two refreshes are lost because the first failure is followed by another try at once. Only
    // the second one makes the action wait on the clock.
    m_standin->dropNext("token:refresh_token");
    m_standin->dropNext("token:refresh_token");
    // The task is not awaited yet: it will stop at a timer of the test clock, and only this test
    // can move that clock.
    auto running = create();
    // The client's own refresh timer, and the wait after the second failure.
    settle([this] {
        return m_standin->requestCount("token:refresh_token") == 2 && m_clock.pendingTimers() == 2;
    });
    EXPECT_EQ(m_standin->requestCount("token:refresh_token"), 2);
    EXPECT_EQ(actionState(), ActionState(ActionBusy{2, true})) << "it says it waits";
    // The download needs a token that names the pharmacy, so it must not start before a refresh
    // has succeeded.
    EXPECT_EQ(m_pulls, 0);
    // One first wait is enough: the third refresh is no longer dropped, and the action runs on to
    // its download.
    m_clock.advance(SessionActions::kRefreshFirstWaitMs);
    const AuthResult result = await(std::move(running));
    EXPECT_TRUE(result.ok());
    EXPECT_EQ(m_pulls, 1);
    EXPECT_TRUE(std::holds_alternative<ActionDone>(actionState()));
    EXPECT_TRUE(AccessClaims::read(m_client->accessToken()).pharmacyId) << "claims refreshed";
}

// Offline for good after the creation: the action says it waits for the
// connection, retries within the longest wait each time, and can be left.
TEST_F(SessionActionsTest, AnOnboardingWaitingForTheConnectionRetriesBoundedAndCanBeLeft) {
    account();
    // Far more lost answers than the retries awaited below, so the action stays without a
    // connection for the whole test.
    for (int i = 0; i < 40; ++i) {
        m_standin->dropNext("token:refresh_token");
    }
    auto running = create();
    settle([this] { return actionState() == ActionState(ActionBusy{2, true}); });
    ASSERT_EQ(actionState(), ActionState(ActionBusy{2, true}));
    // Eight retries, each within twice the longest wait of the one before (a
    // doubling without a cap would wait 256 s before the eighth). The clock
    // moves in steps, so a retry whose answer is still on its way is not
    // skipped over.
    const auto refreshes = [this] { return m_standin->requestCount("token:refresh_token"); };
    for (int wait = 0; wait < 8; ++wait) {
        // The count is taken before the clock moves, so each round asks for at least one new
        // request and not for a fixed total.
        const int before = refreshes();
        for (std::int64_t moved = 0;
             refreshes() <= before && moved < 2 * SessionActions::kRefreshLongestWaitMs;
             moved += 1000) {
            m_clock.advance(1000);
            // The answer of the refresh before may still be on its way: its
            // wait starts only once it has come.
            velora::testing::waitUntil([&] { return refreshes() > before; }, 25);
        }
        settle([&] { return refreshes() > before; });
        EXPECT_GT(refreshes(), before) << "wait " << wait;
    }
    EXPECT_EQ(actionState(), ActionState(ActionBusy{2, true}));
    // Leaving ends the wait and not the creation. The result is still a success, but the progress
    // goes back to idle instead of done, and nothing is downloaded.
    actions().stopWaiting();
    const AuthResult result = await(std::move(running));
    EXPECT_TRUE(result.ok()) << "the pharmacy exists on the backend";
    EXPECT_TRUE(std::holds_alternative<ActionIdle>(actionState()));
    EXPECT_EQ(m_pulls, 0);
}

// The backend refuses the second creation because the pharmacy exists. As this device has just
// made that same creation, the action takes the refusal as an answer that got lost, refreshes,
// pulls and ends well. The refusal test below has no such creation before it and gets
// pharmacyExists.
TEST_F(SessionActionsTest, TheSameCreationRefusedAfterOnboardingOnThisDeviceRefreshesAndPulls) {
    account();
    ASSERT_TRUE(await(create()).ok());
    // Forgets the download of the first creation, so the count below belongs to the repeated one.
    m_pulls = 0;
    EXPECT_TRUE(await(create()).ok());
    EXPECT_EQ(m_pulls, 1);
    EXPECT_TRUE(std::holds_alternative<ActionDone>(actionState()));
    // A code nobody issued is not that creation.
    const AuthResult claimed = await(actions().claimInvitation(QStringLiteral("ABCDEFGH")));
    EXPECT_EQ(claimed.failure, AuthFailure::badCode);
    // Still the one pull of the repeated creation: a refused code downloads nothing.
    EXPECT_EQ(m_pulls, 1);
    EXPECT_TRUE(std::holds_alternative<ActionFailed>(actionState()));
}

TEST_F(SessionActionsTest, AServerThatStillReportsNoTenantIsAskedTwice) {
    account();
    // The pull gives this answer each time it is asked. The action asks once more, then stops,
    // writes a warning to the log and still ends as done, because the pharmacy has been created.
    m_pullStatus = SessionPullStatus::noTenant;
    EXPECT_TRUE(await(create()).ok());
    EXPECT_EQ(m_pulls, 2);
    EXPECT_TRUE(std::holds_alternative<ActionDone>(actionState()));
    EXPECT_TRUE(logMentions(QStringLiteral("Onboarded, but the server still reports no tenant")));
}

TEST_F(SessionActionsTest, OnboardingRefusalsEndInFailure) {
    account();
    // Nothing was created on this device before, so the refusal is passed on as it is and not
    // taken for a repeated creation.
    m_standin->refuseNext("fn_create_pharmacy", "P0001", "exists");
    EXPECT_EQ(await(create()).failure, AuthFailure::pharmacyExists);
    // A request without any answer counts as being offline, unlike a refusal, which carries a
    // reason.
    m_standin->dropNext("fn_claim_staff_invite");
    EXPECT_EQ(await(actions().claimInvitation(QStringLiteral("ABCDEFGH"))).failure,
              AuthFailure::offline);
    EXPECT_TRUE(std::holds_alternative<ActionFailed>(actionState()));
    EXPECT_EQ(m_pulls, 0);
}

TEST_F(SessionActionsTest, ProvisioningNormalisesTheCodeAndRefusesWhatDoesNotFit) {
    seedStaff();
    // One character is too short and seven are too long, a hyphen is not accepted, and blanks
    // leave nothing after trimming.
    for (const char* bad : {"A", "ABCDEFG", "T-1", "  "}) {
        SCOPED_TRACE(bad);
        const AuthResult r = await(actions().provisionTerminal(
            QString::fromUtf8(bad), QString(), QStringLiteral("ph"), QStringLiteral("owner")));
        EXPECT_EQ(r.failure, AuthFailure::unknown);
        EXPECT_EQ(r.detail, QStringLiteral("code_format"));
        // The format is checked before the action starts, so the progress stays idle. A refusal
        // for lack of permission, as below, does end in the failed state.
        EXPECT_TRUE(std::holds_alternative<ActionIdle>(actionState()));
    }
    const AuthResult refused = await(actions().provisionTerminal(
        QStringLiteral("t1"), QString(), QStringLiteral("ph"), QStringLiteral("cashier")));
    EXPECT_EQ(refused.failure, AuthFailure::notPermitted);
    EXPECT_EQ(refused.detail, QStringLiteral("cashier"));
    EXPECT_TRUE(std::holds_alternative<ActionFailed>(actionState()));

    // The code is trimmed and put in capitals, so " t1 " becomes T1. A name of blanks counts as no
    // name, and the code takes its place, which gives T1/T1 below.
    EXPECT_TRUE(await(actions().provisionTerminal(QStringLiteral(" t1 "), QStringLiteral("  "),
                                                  QStringLiteral("ph"), QStringLiteral("owner")))
                    .ok());
    EXPECT_TRUE(std::holds_alternative<ActionDone>(actionState()));
    const auto row = value("SELECT code || '/' || name FROM terminals");
    EXPECT_EQ(std::get<QString>(row), QStringLiteral("T1/T1"));
    // The device has to remember which terminal it is, besides having the row in the table.
    EXPECT_TRUE(stateOf(QStringLiteral("terminal_id")));
}

TEST_F(SessionActionsTest, DeletingTheOwnersAccountKeepsTheSessionAndAsksAgain) {
    ASSERT_TRUE(await(actions().signUp(std::nullopt, kPassword, std::nullopt, kPhone)).ok());
    // Creating the pharmacy makes this account its owner. That is what turns the deletion below
    // into one of the whole pharmacy.
    ASSERT_TRUE(await(create()).ok());
    m_pulls = 0;
    const auto before = m_container->listen(pendingPharmacyDeletionProvider,
                                            [](const AsyncValue<std::optional<QDateTime>>&) {});
    settle([this] { return m_container->read(pendingPharmacyDeletionProvider).hasValue(); });
    // There are two levels here: the outer optional says whether the provider has answered, the
    // inner one whether a deletion date is set. Taking the inner one needs an answer first, which
    // the wait above provides.
    EXPECT_FALSE(*m_container->read(pendingPharmacyDeletionProvider).valueOrNull());

    const DeletionOutcome outcome = await(actions().deleteAccount(kPassword));
    ASSERT_TRUE(outcome.result.ok());
    EXPECT_EQ(outcome.deletion->kind, AccountDeletionKind::pharmacy);
    // A pharmacy's deletion is only pending at this point and can be cancelled, so the owner stays
    // signed in and unlocked.
    EXPECT_TRUE(isUnlocked());
    settle([this] {
        const auto v = m_container->read(pendingPharmacyDeletionProvider);
        // The download and the renewed question to the backend finish on their own, after
        // deleteAccount() has returned, so both are awaited together.
        return m_pulls == 1 && v.hasValue() && *v.valueOrNull();
    });
    EXPECT_EQ(m_pulls, 1);
    EXPECT_TRUE(*m_container->read(pendingPharmacyDeletionProvider).valueOrNull());

    EXPECT_TRUE(await(actions().cancelPharmacyDeletion()).ok());
    // Cancelling has to make the provider ask again too. The wait ends once it answers and the
    // inner date is empty.
    settle([this] {
        const auto v = m_container->read(pendingPharmacyDeletionProvider);
        return v.hasValue() && !*v.valueOrNull();
    });
    EXPECT_FALSE(*m_container->read(pendingPharmacyDeletionProvider).valueOrNull());
}

TEST_F(SessionActionsTest, DeletingAStaffOrPlainAccountLocks) {
    // This account never creates a pharmacy, so its deletion concerns the account alone.
    ASSERT_TRUE(await(actions().signUp(std::nullopt, kPassword, std::nullopt, kPhone)).ok());
    EXPECT_EQ(await(actions().deleteAccount(QStringLiteral("wrong"))).result.failure,
              AuthFailure::wrongCredentials);
    // A wrong password stops the deletion before anything is lost, and the session stays open for
    // another try.
    EXPECT_TRUE(isUnlocked());
    const DeletionOutcome outcome = await(actions().deleteAccount(kPassword));
    ASSERT_TRUE(outcome.result.ok());
    EXPECT_EQ(outcome.deletion->kind, AccountDeletionKind::account);
    // Here the account is gone for good, so the device locks and the client forgets the user,
    // unlike after the owner's request above.
    EXPECT_FALSE(isUnlocked());
    EXPECT_FALSE(m_client->userId());
}

}  // namespace
}  // namespace velora
