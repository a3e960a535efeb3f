#pragma once

#include "core/providers/state_holder.h"

#include <QString>

#include <optional>

namespace velora {

// A request to open another pharmacy's database with the given person signed
// in there: made by the tenant follower, consumed by the root screen.
struct AccountPharmacyRequest {
    QString pharmacyId;
    QString profileId;

    bool operator==(const AccountPharmacyRequest&) const = default;
    QString toString() const;
};

// Process-wide, outside every container, so that a request outlives the
// container being replaced. Holds none or one request; setting a value equal
// to the current one notifies nobody.
class AccountPharmacyRequestHolder : public StateHolder<std::optional<AccountPharmacyRequest>> {
public:
    using StateHolder::StateHolder;

    const std::optional<AccountPharmacyRequest>& value() const { return state(); }
    void setValue(std::optional<AccountPharmacyRequest> request) { setState(std::move(request)); }
};

// The one holder of the process.
AccountPharmacyRequestHolder& accountPharmacyRequest();

}  // namespace velora
