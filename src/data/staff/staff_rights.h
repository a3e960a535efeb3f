#pragma once

#include "core/database/connection.h"
#include "core/database/row.h"
#include "domain/staff/permission.h"

#include <QString>

#include <string_view>
#include <utility>

namespace velora::staff_rights {

// Whether the acting person effectively holds the permission, read on the
// connection of the caller's write transaction, so the answer and the write
// it guards see the same rows: the person must exist and be active; the
// person's row for the permission decides, else the row of the person's role
// (a profile without a role is a cashier); with neither the right is not
// held; and whatever the rows say, the permission must lie within the role's
// fixed ceiling. Screens ask canProvider first; this is the repositories'
// own check, so that no write depends on a screen having asked.
bool actorHolds(db::Connection& transaction, const QString& actorId, Permission permission);

// The same decision for a caller that reads the acting person's rows inside a
// wider statement of its own: kActingRightColumns from kActingRightFrom, with
// the person bound as ?1 and the permission's wire name as ?2. The FROM part
// always yields one row, with has_profile false when the person is unknown.
inline constexpr std::string_view kActingRightColumns =
    "p.id IS NOT NULL AS has_profile, p.role, p.is_active, "
    "pp.id IS NOT NULL AS has_person_row, pp.allowed AS person_allowed, "
    "rp.allowed AS role_allowed";
inline constexpr std::string_view kActingRightFrom =
    "(SELECT 1) AS acting "
    "LEFT JOIN profiles p ON p.id = ?1 "
    "LEFT JOIN profile_permissions pp ON pp.pharmacy_id = p.pharmacy_id "
    "AND pp.profile_id = p.id AND pp.permission = ?2 "
    "LEFT JOIN role_permissions rp ON rp.pharmacy_id = p.pharmacy_id "
    "AND rp.role = p.role AND rp.permission = ?2";
bool holdsIn(const db::Row& row, Permission permission);

// Throws what `refusal()` returns unless the acting person holds the
// permission; each area passes its own failure with its message.
template <class MakeRefusal>
void requireRight(db::Connection& transaction, const QString& actorId, Permission permission,
                  MakeRefusal&& refusal) {
    if (!actorHolds(transaction, actorId, permission))
        throw std::forward<MakeRefusal>(refusal)();
}

}  // namespace velora::staff_rights
