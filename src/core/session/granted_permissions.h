#pragma once

#include "core/database/connection_pool.h"
#include "domain/staff/permission.h"

#include <QString>

#include <memory>

namespace velora {

// The live granted set of one person: a person row decides, else the role
// row; with neither the permission is not granted (no fall-back to the role
// ceiling). Unknown wire names are skipped; the viewAuditLog rule is applied.
std::shared_ptr<db::WatchedQuery<PermissionSet>> watchGrantedFor(db::ConnectionPool& database,
                                                                 QString pharmacyId,
                                                                 QString profileId, QString role);

}  // namespace velora
