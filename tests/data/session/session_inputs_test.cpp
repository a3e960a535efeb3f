// The inputs of the session that come from the backend client and the
// database: the backend user id and its claims, the signed-in account's
// permissions and the throttled first-sync counts.

#include "account_fixture.h"
#include "core/auth/access_claims.h"
#include "core/providers/provider_container.h"
#include "core/session/app_session_providers.h"
#include "core/session/root_providers.h"
#include "core/session/session_providers.h"

namespace velora {
namespace {

using testing::AccountFixture;
using testing::await;

// Every test builds a fresh container whose database, backend client and clock come from the
// fixture, so a change made through the client or the database has to reach the providers by
// itself.
class SessionInputsTest : public AccountFixture {
protected:
    void SetUp() override {
        AccountFixture::SetUp();
        m_container = std::make_unique<ProviderContainer>(
            std::vector<ProviderOverride>{databaseProvider.overrideWithValue(m_pool),
                                          supabaseProvider.overrideWithValue(m_client.get()),
                                          clockProvider.overrideWithValue(&m_clock)});
    }
    void TearDown() override {
        // The container goes first: its overrides hold plain pointers to the client and the clock,
        // which belong to the fixture, and providers must not outlive what they read.
        m_container.reset();
        AccountFixture::TearDown();
    }
    std::unique_ptr<ProviderContainer> m_container;
};

TEST_F(SessionInputsTest, TheUserIdFollowsSignInsButNotTokenRefreshes) {
    int userChanges = 0;
    // The listener is not called for the value present at subscription, so the count starts at the
    // first real change.
    auto subscription = m_container->listen(
        cloudUserIdProvider, [&userChanges](const std::optional<QString>&) { ++userChanges; });
    auto claims = m_container->listen(accessClaimsProvider, [](const AccessClaims&) {});
    EXPECT_FALSE(m_container->read(cloudUserIdProvider));

    account();
    settle([this] { return m_container->read(cloudUserIdProvider).has_value(); });
    EXPECT_EQ(m_container->read(cloudUserIdProvider), m_client->userId());
    // One change so far, from no user to the new id. The account has no pharmacy yet, so its
    // claims carry none.
    EXPECT_EQ(userChanges, 1);
    EXPECT_FALSE(m_container->read(accessClaimsProvider).pharmacyId);

    // The token now carries the new pharmacy, but the user is the same: the
    // id, and the claims read with it, stay as they were.
    nlohmann::ordered_json params = {{"p_name", "صيدلية"},          {"p_owner_name", "أمل"},
                                     {"p_license_no", nullptr},     {"p_city", nullptr},
                                     {"p_day_start_time", "06:00"}, {"p_cash_rounding", 250}};
    await(m_client->call(QStringLiteral("fn_create_pharmacy"), params));
    await(m_client->refreshSession());
    // Nothing is expected to happen here, so there is no condition to wait for. Letting pending
    // work finish gives a wrong extra notification the chance to show up in the count.
    settleQuietly();
    EXPECT_EQ(userChanges, 1);
    EXPECT_FALSE(m_container->read(accessClaimsProvider).pharmacyId);

    await(m_client->signOut());
    settle([this] { return !m_container->read(cloudUserIdProvider).has_value(); });
    EXPECT_FALSE(m_container->read(cloudUserIdProvider));
    await(m_client->signInWithPassword(*PhoneNumber::toLoginEmail(kPhone), kPassword));
    settle([this] { return m_container->read(cloudUserIdProvider).has_value(); });
    // The three changes are the first sign-in, the sign-out and the second sign-in. The token
    // refresh in between added none.
    EXPECT_EQ(userChanges, 3);
    // The id went away and came back, so the claims were read again, this time from a token that
    // names the pharmacy.
    EXPECT_TRUE(m_container->read(accessClaimsProvider).pharmacyId);
}

TEST_F(SessionInputsTest, TheSignedInAccountsOwnPermissions) {
    account();
    const QString me = *m_client->userId();
    seedPharmacy();
    seedProfile(me, "pharmacist", std::nullopt);
    // One permission is granted and one is explicitly refused for the same role, so an answer that
    // ignored the permission would fail one of the two expectations below.
    sql(
        {"INSERT INTO role_permissions (id, pharmacy_id, role, permission, allowed, updated_at) "
         "VALUES ('r1', 'ph', 'pharmacist', 'return_sale', 1, '2026-01-01'), "
         "('r2', 'ph', 'pharmacist', 'sell', 0, '2026-01-01')"});
    const auto& canReturn = sessionAccountCanProvider(Permission::returnSale);
    // Asking twice for one permission must give the same provider object. Callers hold it by
    // reference, and a listener and a later read meet on one state only if both name the same
    // provider.
    EXPECT_EQ(&canReturn, &sessionAccountCanProvider(Permission::returnSale));
    auto subscription = m_container->listen(canReturn, [](bool) {});
    settle([&] { return m_container->read(canReturn); });
    EXPECT_TRUE(m_container->read(canReturn));
    EXPECT_FALSE(m_container->read(sessionAccountCanProvider(Permission::sell)));
    const auto accountValue = m_container->read(sessionAccountProvider);
    // There are two levels to check: the pointer is null while the provider has no value, and what
    // it points at is empty when there is no account. The pointer leads into accountValue, so that
    // local must stay alive while it is used.
    const auto* account = accountValue.valueOrNull();
    ASSERT_TRUE(account && *account);
    EXPECT_EQ((*account)->role, QStringLiteral("pharmacist"));

    await(m_client->signOut());
    settle([&] { return !m_container->read(canReturn); });
    EXPECT_FALSE(m_container->read(canReturn));
}

TEST_F(SessionInputsTest, FirstSyncCountsAreReadAtMostEveryHalfSecond) {
    std::vector<FirstSyncCounts> seen;
    auto subscription = m_container->listen(firstSyncCountsProvider,
                                            [&seen](const AsyncValue<FirstSyncCounts>& v) {
                                                // States without a value are skipped, so the size of
                                                // seen is the number of reads that delivered counts.
                                                if (v.hasValue()) {
                                                    seen.push_back(*v.valueOrNull());
                                                }
                                            },
                                            {.fireImmediately = true});
    settle([&] { return !seen.empty(); });
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen.back(), FirstSyncCounts{});

    seedPharmacy();
    seedProfile(QStringLiteral("a"), "owner", std::nullopt);
    seedProfile(QStringLiteral("b"), "cashier", std::nullopt, 1, "باسم");
    // The throttle follows m_clock, which stands still until advance is called, so real time spent
    // settling here cannot open the next window.
    settleQuietly();
    EXPECT_EQ(seen.size(), 1u) << "inside the first half second nothing is read again";

    // Reaching the half second releases the one read held back since the seeding, and it sees all
    // the rows at once.
    m_clock.advance(500);
    settle([&] { return seen.size() == 2; });
    ASSERT_EQ(seen.size(), 2u) << "two commits, one read";
    // The owner and the cashier both count as staff.
    EXPECT_EQ(seen.back().staff, 2);
}

}  // namespace
}  // namespace velora
