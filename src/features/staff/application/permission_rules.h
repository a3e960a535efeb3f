#pragma once

#include "data/staff/staff_repository.h"
#include "domain/staff/permission.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace velora {

// The rules the users and permissions pages draw from the live staff data.
namespace permission_rules {

// Why a row is not the page's to decide: the short text beside the lock and
// the long one under the hint.
struct Lock {
    QString shortText;
    QString longText;
};
// The lock of a permission on the role tab (`roleTab`) or on a person of
// `role`; none when the row is open.
std::optional<Lock> lockFor(bool roleTab, Permission permission, const QString& role);

// The role's matrix entry; false without one.
bool roleValue(const PermissionMatrix& matrix, const QString& role, Permission permission);
// The person's departure row; none without one.
std::optional<bool> personValue(const PermissionMatrix& overrides, const QString& profileId,
                                Permission permission);
// What is in force: false when locked, else the person row, else the role.
bool effectiveFor(const staff::StaffMember& person, Permission permission,
                  const PermissionMatrix& matrix, const PermissionMatrix& overrides);

// 0 for an owner; else the departure rows plus one for an own ceiling.
int departureCount(const staff::StaffMember& person, const PermissionMatrix& overrides,
                   const CeilingMap& personCeilings);
// The allowed entries of the role's matrix.
int roleGrants(const PermissionMatrix& matrix, const QString& role);
// Staff of `role` (active or not) with a departure row for the permission.
int roleRowDepartures(const QList<staff::StaffMember>& staff, const PermissionMatrix& overrides,
                      const QString& role, Permission permission);
int staffWithRole(const QList<staff::StaffMember>& staff, const QString& role);

// The person the permissions page shows: the selected one, else the first
// who is not an owner, else the first; none for an empty list.
std::optional<staff::StaffMember> shownPerson(const QList<staff::StaffMember>& staff,
                                              const std::optional<QString>& selectedId);
// The first staff member who is not an owner.
std::optional<QString> firstNonOwner(const QList<staff::StaffMember>& staff);

// Whether a permission stays in the list for a trimmed, lower-cased query.
bool matchesPermission(const QString& query, Permission permission);

// A typed ceiling: the percentage (none for an empty personal one), or the
// Arabic refusal.
struct CeilingInput {
    std::optional<int> pct;
    QString error;  // empty when the input may be sent
};
CeilingInput readCeiling(const QString& typed, bool roleTab);

// The users page: the discount ceiling in force (whether it is the person's
// own, and the percentage), none without applyDiscount in effect.
std::optional<std::pair<bool, int>> ceilingInForce(const staff::StaffMember& person,
                                                   const PermissionMatrix& matrix,
                                                   const PermissionMatrix& overrides,
                                                   const CeilingMap& roleCeilings,
                                                   const CeilingMap& personCeilings);
// The users page: the texts of a person's departures.
QStringList departures(const staff::StaffMember& person, const PermissionMatrix& matrix,
                       const PermissionMatrix& overrides, const CeilingMap& roleCeilings,
                       const CeilingMap& personCeilings);

}  // namespace permission_rules
}  // namespace velora
