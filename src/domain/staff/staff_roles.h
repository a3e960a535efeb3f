#pragma once

#include "domain/staff/permission.h"

#include <QString>

namespace velora {

// A role is one of the texts "owner", "manager", "pharmacist", "cashier" (the
// CHECK list of the `role` columns). Any other text is no role: it has an
// empty ceiling and is shown as a cashier.
namespace roles {

inline const QString owner = QStringLiteral("owner");
inline const QString manager = QStringLiteral("manager");
inline const QString pharmacist = QStringLiteral("pharmacist");
inline const QString cashier = QStringLiteral("cashier");

// The Arabic name of a role; any other or missing role reads as a cashier.
QString label(const QString& role);

// The permissions a role may hold at all, whatever the tables say.
const PermissionSet& ceiling(const QString& role);

}  // namespace roles

// Whether the permission lies within the role's fixed ceiling.
bool withinCeiling(const QString& role, Permission permission);

// The role's fixed rule for viewAuditLog: an owner always holds it, a manager
// only where a row grants it, every other role never.
PermissionSet applyPersonGrants(const QString& role, PermissionSet granted);

}  // namespace velora
