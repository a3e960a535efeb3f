// The tenant follower: when the signed-in backend account belongs to another
// pharmacy than the open database, exactly one request to open its own.

#include "core/session/tenant_follower.h"
#include "core/database/device_state.h"
#include "core/providers/provider_container.h"
#include "core/session/app_session_providers.h"
#include "core/session/cloud_identity.h"
#include "core/session/session_providers.h"
#include "core/utils/logger.h"
#include "support/migrated_db.h"
#include "support/wait.h"

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

namespace velora {
namespace {

using testing::await;

const std::optional<QString> none;
std::optional<QString> text(const char* t) {
    return QString::fromLatin1(t);
}

// One row of the rule table: the database's pharmacy, the unlocked profile, the signed-in user,
// the pharmacy named in the token, and whether a request is expected.
struct Case {
    const char* name;
    std::optional<QString> tenant, profile, user, token;
    bool asks;
};

// A request needs all four values, a stored profile equal to the signed-in user, and a token
// pharmacy other than the tenant. Each refusing case breaks one of these conditions, and the last
// case meets them all.
TEST(SignedInElsewhere, AsksOnlyWhenTheSignedInAccountBelongsToAnotherPharmacy) {
    const Case cases[] = {
        {"no tenant stamp yet", none, text("u1"), text("u1"), text("ph-b"), false},
        {"token without a pharmacy", text("ph-a"), text("u1"), text("u1"), none, false},
        {"token pharmacy is the tenant", text("ph-a"), text("u1"), text("u1"), text("ph-a"), false},
        {"another person unlocked since", text("ph-a"), text("u2"), text("u1"), text("ph-b"),
         false},
        {"nobody stored", text("ph-a"), none, text("u1"), text("ph-b"), false},
        {"signed out", text("ph-a"), text("u1"), none, text("ph-b"), false},
        {"the signed-in account of another pharmacy", text("ph-a"), text("u1"), text("u1"),
         text("ph-b"), true},
    };
    for (const Case& c : cases) {
        const auto request = signedInElsewhere(c.tenant, c.profile, c.user, c.token);
        EXPECT_EQ(request.has_value(), c.asks) << c.name;
        if (request) {
            // The request is made from the sign-in side: the token's pharmacy and the signed-in
            // user, not the tenant of the open database.
            EXPECT_EQ(request->pharmacyId, *c.token) << c.name;
            EXPECT_EQ(request->profileId, *c.user) << c.name;
        }
    }
}

// An access token whose payload carries the hook's claims.
QString tokenFor(const std::optional<QString>& pharmacy) {
    // The JSON is left open here so that the pharmacy claim can be added inside app_metadata; the
    // two braces appended below close both objects. Without a pharmacy the claims object is still
    // present, just without that key.
    QByteArray payload = R"({"sub":"u1","app_metadata":{"hook":true)";
    if (pharmacy) {
        payload += R"(,"pharmacy_id":")" + pharmacy->toUtf8() + '"';
    }
    payload += "}}";
    // A JSON web token is three parts joined by dots. Just the middle one varies here, in the
    // URL-safe alphabet and without padding, as the format demands. The outer parts are fixed
    // text, so the signature does not match the payload.
    return QStringLiteral("eyJhbGciOiJIUzI1NiJ9.") +
           QString::fromLatin1(
               payload.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)) +
           QStringLiteral(".c2ln");
}

// An identity whose user and token the test sets by hand; either can be empty, as when signed out.
class FakeIdentity : public CloudIdentity {
public:
    std::optional<QString> accessToken() const override { return token; }
    std::optional<QString> userId() const override { return user; }
    // Both fields are set before the signal, so a slot that reads them at once sees a user and a
    // token that belong together.
    void signIn(const QString& id, const std::optional<QString>& pharmacy) {
        user = id;
        token = tokenFor(pharmacy);
        emit changed();
    }
    std::optional<QString> token;
    std::optional<QString> user;
};

// Runs a follower over a real database and a fake identity, and counts what comes out of it:
// changes of the request holder and messages logged under auth.tenant.
class TenantFollowerTest : public testing::MigratedDbTest {
protected:
    void SetUp() override {
        MigratedDbTest::SetUp();
        // The request holder lives outside the fixture, so a value from an earlier test could
        // still be in it. It is cleared before the counter is connected below, which keeps this
        // reset out of m_signals.
        accountPharmacyRequest().setValue(std::nullopt);
        m_identity = std::make_shared<FakeIdentity>();
        m_container = std::make_unique<ProviderContainer>(std::vector<ProviderOverride>{
            databaseProvider.overrideWithValue(m_pool),
            cloudIdentityProvider.overrideWithValue(std::shared_ptr<CloudIdentity>(m_identity))});
        logging::setListener([this](const LogRecord& record) {
            // The lock covers a record logged on another thread while the test copies the list in
            // warnings().
            std::lock_guard lock(m_mutex);
            if (record.logger == QStringLiteral("auth.tenant")) {
                m_warnings.push_back(record.message);
            }
        });
        QObject::connect(&accountPharmacyRequest(), &StateHolderBase::changed, &m_context,
                         [this] { ++m_signals; });
    }
    void TearDown() override {
        // The listener captures this fixture, so it is removed before anything is taken down. The
        // follower then goes before the container it was given by reference.
        logging::setListener({});
        m_follower.reset();
        m_container.reset();
        accountPharmacyRequest().setValue(std::nullopt);
        MigratedDbTest::TearDown();
    }
    void state(const QString& key, const QString& value) {
        await(m_pool->write(
            [key, value](db::Connection& c) { db::DeviceStateStore::set(c, key, value); }));
    }
    void start() {
        m_follower = std::make_unique<TenantFollower>(*m_container);
        // Waits until the follower has read the device state for the first time. The extra event
        // rounds then let a request come out, so a test expecting none does not pass merely by
        // looking too early.
        testing::waitUntil([this] { return m_follower->record().has_value(); });
        testing::drainEvents(5);
    }
    std::vector<QString> warnings() {
        std::lock_guard lock(m_mutex);
        return m_warnings;
    }

    std::shared_ptr<FakeIdentity> m_identity;
    std::unique_ptr<ProviderContainer> m_container;
    std::unique_ptr<TenantFollower> m_follower;
    // Receiver for the connection made in SetUp. The holder outlives the fixture, and destroying
    // this object cuts the connection.
    QObject m_context;
    int m_signals = 0;
    std::mutex m_mutex;
    std::vector<QString> m_warnings;
};

TEST_F(TenantFollowerTest, OneWarningAndOneRequestHoweverManyEventsFollow) {
    state(QStringLiteral("pharmacy_id"), QStringLiteral("ph-a"));
    state(QStringLiteral("profile_id"), QStringLiteral("u1"));
    // Signed in before the follower starts, so the mismatch has to be found from the state at
    // hand, without waiting for a change signal.
    m_identity->signIn(QStringLiteral("u1"), QStringLiteral("ph-b"));
    start();

    const AccountPharmacyRequest expected{QStringLiteral("ph-b"), QStringLiteral("u1")};
    EXPECT_EQ(accountPharmacyRequest().value(), expected);
    // More sign-in events and query results before the root acts.
    emit m_identity->changed();
    emit m_identity->failed(QStringLiteral("refresh failed"));
    state(QStringLiteral("last_seen"), QStringLiteral("x"));
    // Writes the value already stored; rows written again must not count as a new reason to ask.
    state(QStringLiteral("profile_id"), QStringLiteral("u1"));
    testing::drainEvents(10);

    // Still one, although the mismatch has held through two identity signals and two writes.
    EXPECT_EQ(m_signals, 1);
    ASSERT_EQ(warnings().size(), 1u);
    EXPECT_EQ(
        warnings().front(),
        QStringLiteral("Signed in to pharmacy ph-b on the database of ph-a; opening its own"));
}

TEST_F(TenantFollowerTest, AFreshDeviceAndAnotherPersonUnlockedAskForNothing) {
    // No tenant stamp: nothing, whatever the token says.
    state(QStringLiteral("profile_id"), QStringLiteral("u1"));
    m_identity->signIn(QStringLiteral("u1"), QStringLiteral("ph-b"));
    start();
    EXPECT_FALSE(accountPharmacyRequest().value());

    // Stamped, but someone else unlocked with a PIN after the sign-in.
    await(m_pool->write([](db::Connection& c) {
        // Both keys go in with one write. Written apart, tenant ph-a could be seen together with
        // the old profile u1, which is the very combination that asks.
        db::DeviceStateStore::set(c, QStringLiteral("pharmacy_id"), QStringLiteral("ph-a"));
        db::DeviceStateStore::set(c, QStringLiteral("profile_id"), QStringLiteral("u2"));
    }));
    // A request that should not come cannot be waited for, so the test waits until the follower
    // has seen the stamp and then gives it time to react.
    testing::waitUntil([this] { return m_follower->record()->tenant.has_value(); });
    testing::drainEvents(5);
    EXPECT_FALSE(accountPharmacyRequest().value());
    // The counter also rules out a request that was set and withdrawn between the two checks.
    EXPECT_EQ(m_signals, 0);

    // The signed-in account unlocks: now it asks.
    state(QStringLiteral("profile_id"), QStringLiteral("u1"));
    // No new sign-in happens here; the change of the stored profile alone is enough to make the
    // follower ask.
    testing::waitUntil([this] { return accountPharmacyRequest().value().has_value(); });
    EXPECT_EQ(accountPharmacyRequest().value()->pharmacyId, QStringLiteral("ph-b"));
}

}  // namespace
}  // namespace velora
