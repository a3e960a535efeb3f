#pragma once

#include "core/database/connection.h"
#include "domain/staff/permission.h"

#include <QString>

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

// Throws what `refusal()` returns unless the acting person holds the
// permission; each area passes its own failure with its message.
template <class MakeRefusal>
void requireRight(db::Connection& transaction, const QString& actorId, Permission permission,
                  MakeRefusal&& refusal) {
    if (!actorHolds(transaction, actorId, permission))
        throw std::forward<MakeRefusal>(refusal)();
}

}  // namespace velora::staff_rights
