/*
 * Notices when the signed-in account belongs to another pharmacy than the open database and asks
 * for that pharmacy's database. Two sources lead to the same check: the identity's signals and a
 * watched query on the device's stored tenant and profile. The check compares the latest of both
 * and publishes a request in the shared accountPharmacyRequest value.
 */
#include "core/session/tenant_follower.h"

#include "core/auth/access_claims.h"
#include "core/database/connection_pool.h"
#include "core/providers/provider_container.h"
#include "core/session/app_session_providers.h"
#include "core/session/cloud_identity.h"
#include "core/session/session_providers.h"
#include "core/utils/logger.h"

#include <QPointer>

namespace velora {

namespace {

const Logger kTenantFollowerLog(QStringLiteral("auth.tenant"));

// A SELECT without FROM gives one row, so a missing setting arrives as NULL instead of as no
// record.
constexpr const char* kTenantSql =
    "SELECT (SELECT value FROM device_state WHERE id = ?) AS tenant, "
    "(SELECT value FROM device_state WHERE id = 'profile_id') AS profile";

}  // namespace

std::optional<AccountPharmacyRequest> signedInElsewhere(
    const std::optional<QString>& tenant, const std::optional<QString>& profile,
    const std::optional<QString>& userId, const std::optional<QString>& tokenPharmacy) {
    if (!tokenPharmacy || !tenant || !userId) {
        return std::nullopt;
    }
    // The stored profile must be the signed-in user. With tenant A, token B and both ids u1 the
    // result is a request for B; with profile u2 it is none.
    if (*tokenPharmacy == *tenant || profile != userId) {
        return std::nullopt;
    }
    return AccountPharmacyRequest{*tokenPharmacy, *userId};
}

TenantFollower::TenantFollower(ProviderContainer& container, QObject* parent) : QObject(parent) {
    m_identity = container.read(cloudIdentityProvider);
    if (m_identity) {
        connect(m_identity.get(), &CloudIdentity::changed, this, &TenantFollower::check);
        connect(m_identity.get(), &CloudIdentity::failed, this, &TenantFollower::check);
    }
    auto pool = container.read(databaseProvider);
    m_query =
        pool->watchOne<Record>(kTenantSql, {QStringLiteral("pharmacy_id")}, [](const db::Row& row) {
            return Record{row.get<std::optional<QString>>("profile"),
                          row.get<std::optional<QString>>("tenant")};
        });
    // The callback may outlive this object, so it holds a guarded pointer that turns null on
    // destruction.
    QPointer<TenantFollower> self(this);
    auto onValue = [self](const std::optional<Record>& record) {
        if (self && record) {
            self->m_record = *record;
            self->check();
        }
    };
    m_token = m_query->listen(onValue, [](const std::exception_ptr& error) {
        kTenantFollowerLog.warning(QStringLiteral("Could not read the tenant stamp: ") +
                                   logging::describe(error));
    });
    // Takes up a result the query already holds, so the first check need not wait for a change.
    if (m_query->latest()) {
        onValue(*m_query->latest());
    }
}

TenantFollower::~TenantFollower() {
    if (m_query) {
        m_query->unlisten(m_token);
    }
}

void TenantFollower::check() {
    // The record and the identity arrive independently; without both there is nothing to compare.
    if (!m_record || !m_identity) {
        return;
    }
    const std::optional<QString> tokenPharmacy =
        AccessClaims::read(m_identity->accessToken()).pharmacyId;
    const std::optional<AccountPharmacyRequest> request =
        signedInElsewhere(m_record->tenant, m_record->profile, m_identity->userId(), tokenPharmacy);
    // A request equal to the current one is dropped, so repeated signals neither log nor publish
    // it again.
    if (!request || request == accountPharmacyRequest().value()) {
        return;
    }
    // The tenant can be dereferenced because signedInElsewhere gives no request without one.
    kTenantFollowerLog.warning(QStringLiteral("Signed in to pharmacy ") + request->pharmacyId +
                               QStringLiteral(" on the database of ") + *m_record->tenant +
                               QStringLiteral("; opening its own"));
    accountPharmacyRequest().setValue(request);
}

}  // namespace velora
