/*
 * Writes a request as text and creates the process's one request holder on first use.
 */
#include "core/providers/account_pharmacy_request.h"

namespace velora {

QString AccountPharmacyRequest::toString() const {
    return QStringLiteral("AccountPharmacyRequest(pharmacyId: %1, profileId: %2)")
        .arg(pharmacyId, profileId);
}

AccountPharmacyRequestHolder& accountPharmacyRequest() {
    static AccountPharmacyRequestHolder holder;
    return holder;
}

}  // namespace velora
