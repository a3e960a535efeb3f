#pragma once

#include "core/database/connection_pool.h"
#include "core/sync/quarantine_repository.h"

#include <qcoro/qcorotask.h>
#include <QString>

#include <memory>

namespace velora::held_review_rights {

// The check a repair of held transactions runs inside its own transaction
// when a person asked for it: the acting person must hold
// resolveQuarantine, and for a cancel also be the owner. Refuses with
// SaleFailure (not_permitted); nobody at the till is refused too.
sync::HeldRightCheck check(QString actorId, bool ownerOnly);

// The same check on a read of its own, for a flow whose first step is not a
// repair (the reopening of a day).
QCoro::Task<bool> require(std::shared_ptr<db::ConnectionPool> pool, QString actorId);

}  // namespace velora::held_review_rights
