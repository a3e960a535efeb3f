#pragma once

#include "core/providers/account_pharmacy_request.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace velora {

class CloudIdentity;
class ProviderContainer;

namespace db {
template <class T>
class WatchedQuery;
}

// The request to open the signed-in account's own pharmacy, when the backend
// account works for another pharmacy than the open database: the token's
// pharmacy, the tenant stamp and the user id are all known, the token's
// pharmacy is not the tenant, and the profile last signed in or unlocked here
// is that account. None otherwise.
std::optional<AccountPharmacyRequest> signedInElsewhere(
    const std::optional<QString>& tenant, const std::optional<QString>& profile,
    const std::optional<QString>& userId, const std::optional<QString>& tokenPharmacy);

// Watches the backend's sign-in state and the open database's tenant stamp
// and stored profile; when the signed-in account belongs to another pharmacy
// it asks the root, through accountPharmacyRequest, to open that pharmacy's
// database. It lives as long as the container of the open database (its
// owner goes with the container) and ends both subscriptions when it goes.
class TenantFollower : public QObject {
    Q_OBJECT
public:
    struct Record {
        std::optional<QString> profile;
        std::optional<QString> tenant;
        bool operator==(const Record&) const = default;
    };

    explicit TenantFollower(ProviderContainer& container, QObject* parent = nullptr);
    ~TenantFollower() override;

    // The last (profile, tenant) read; none before the first result.
    const std::optional<Record>& record() const { return m_record; }

private:
    void check();

    std::shared_ptr<CloudIdentity> m_identity;
    std::shared_ptr<db::WatchedQuery<std::optional<Record>>> m_query;
    int m_token = -1;
    std::optional<Record> m_record;
};

}  // namespace velora
