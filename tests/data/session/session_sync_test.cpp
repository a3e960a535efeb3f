// The session over the real sync engine and the stand-in: onboarding waits
// for a real first download, and the session follows the sync state.

#include "core/session/session_sync.h"
#include "account_fixture.h"
#include "core/providers/provider_container.h"
#include "core/session/app_session_providers.h"
#include "core/session/root_providers.h"
#include "core/session/session_providers.h"
#include "core/sync/session_sync_overrides.h"
#include "data/session/auth_providers.h"

namespace velora {
namespace {

using testing::AccountFixture;
using testing::await;

class SessionSyncTest : public AccountFixture {
protected:
    void SetUp() override {
        AccountFixture::SetUp();
        std::vector<ProviderOverride> overrides{
            databaseProvider.overrideWithValue(m_pool),
            supabaseProvider.overrideWithValue(m_client.get()),
            clockProvider.overrideWithValue(&m_clock),
        };
        for (ProviderOverride& sync : sessionSyncOverrides()) {
            overrides.push_back(std::move(sync));
        }
        m_container = std::make_unique<ProviderContainer>(std::move(overrides));
    }
    void TearDown() override {
        m_container.reset();
        AccountFixture::TearDown();
    }

    SessionSyncState syncState() { return m_container->read(sessionSyncStateProvider); }
    std::int64_t count(const char* table) {
        const auto v = value(std::string("SELECT count(*) FROM ") + table);
        return std::get<std::int64_t>(v);
    }

    std::unique_ptr<ProviderContainer> m_container;
};

TEST_F(SessionSyncTest, OnboardingWaitsForTheFirstRealDownload) {
    account();
    EXPECT_EQ(syncState(), SessionSyncState{});
    auto& actions = m_container->read(sessionActionsProvider);
    auto creating = actions.createPharmacy(250, std::nullopt, QStringLiteral("06:00"), std::nullopt,
                                           QStringLiteral("صيدلية النور"), QStringLiteral("أمل"));
    EXPECT_TRUE(await(std::move(creating)).ok());
    // By the time the action is done, the pull it waited for has written the
    // new pharmacy and the owner's profile into this database.
    EXPECT_EQ(count("pharmacies"), 1);
    EXPECT_EQ(count("profiles"), 1);
    EXPECT_TRUE(
        std::holds_alternative<QString>(value("SELECT pulled_at FROM sync_cursor WHERE id = 1")));
    settle([this] { return syncState().pulledOnce; });
    SessionSyncState expected;
    expected.serverReached = true;
    expected.pulledOnce = true;
    EXPECT_EQ(syncState(), expected);
    // The owner's own profile is here now: the session asks for a PIN
    // instead of waiting for the download.
    settle([this] {
        return std::holds_alternative<SessionNeedsPin>(m_container->read(appSessionProvider));
    });
    EXPECT_TRUE(std::holds_alternative<SessionNeedsPin>(m_container->read(appSessionProvider)));
}

TEST_F(SessionSyncTest, AnAccountWithoutAPharmacyIsToldSoByThePull) {
    account();
    settle([this] {
        return std::holds_alternative<SessionSyncing>(m_container->read(appSessionProvider));
    });
    ASSERT_TRUE(std::holds_alternative<SessionSyncing>(m_container->read(appSessionProvider)));
    EXPECT_FALSE(std::get<SessionSyncing>(m_container->read(appSessionProvider)).serverReached);

    const SessionPull pull = m_container->read(sessionPullProvider);
    auto pulling = pull();
    EXPECT_EQ(await(std::move(pulling)), SessionPullStatus::noTenant);
    settle([this] { return syncState().noTenant; });
    EXPECT_TRUE(syncState().noTenant);
    EXPECT_FALSE(syncState().pulledOnce);
    settle([this] {
        return std::holds_alternative<SessionNeedsPharmacy>(m_container->read(appSessionProvider));
    });
    EXPECT_TRUE(
        std::holds_alternative<SessionNeedsPharmacy>(m_container->read(appSessionProvider)));
}

}  // namespace
}  // namespace velora
