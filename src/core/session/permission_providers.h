#pragma once

#include "core/database/connection_pool.h"
#include "core/providers/provider.h"
#include "core/providers/provider_family.h"
#include "core/providers/stream_provider.h"
#include "core/session/granted_permissions.h"
#include "domain/staff/approver_profile.h"
#include "domain/staff/permission.h"

#include <qcoro/qcorotask.h>
#include <QList>

#include <memory>

namespace velora {

// The unlocked person's permissions; the empty set without a profile.
extern const StreamProvider<PermissionSet> grantedPermissionsProvider;
// Whether the unlocked person holds a permission; false until the set is read
// and after a failed read.
extern const ProviderFamily<bool, Permission> canProvider;
// The active people of the pharmacy who effectively hold a permission, by
// name. Falls back to the role ceiling when no row decides; not filtered by
// who asks.
extern const StreamProviderFamily<QList<ApproverProfile>, Permission> approversProvider;
// The unlocked person's discount ceiling in whole percent; 0 without one.
extern const StreamProvider<int> discountCeilingProvider;

// One person's discount ceiling, read once.
QCoro::Task<int> discountCeilingOnce(Ref ref, QString profileId);
// The same on an open connection, inside the caller's transaction.
int discountCeilingOn(db::Connection& connection, const QString& profileId);
// The same on the database itself, for a state holder outside a provider body.
QCoro::Task<int> discountCeilingOnce(std::shared_ptr<db::ConnectionPool> database,
                                     QString profileId);

}  // namespace velora
