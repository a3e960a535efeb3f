/*
 * Builds the guard that decides whether a person may act on held transactions, either handed out
 * as a callback for the caller's own connection or run at once inside a pool read. Refusals leave
 * as exceptions, so true is the one value require can yield.
 */
#include "data/staff/held_review_rights.h"

#include "data/staff/staff_rights.h"
#include "domain/sale/sale_failure.h"
#include "domain/staff/staff_roles.h"

namespace velora::held_review_rights {

sync::HeldRightCheck check(QString actorId, bool ownerOnly) {
    return [actorId, ownerOnly](db::Connection& c) {
        const auto refusal = [] {
            return SaleFailure::notPermitted(permissions::label(Permission::resolveQuarantine));
        };
        // Stands before the rights lookup, so an empty id is refused without a query.
        if (actorId.isEmpty())
            throw refusal();
        staff_rights::requireRight(c, actorId, Permission::resolveQuarantine, refusal);
        if (ownerOnly) {
            const auto role =
                c.queryOne<QString>("SELECT role FROM profiles WHERE id = ?", {actorId});
            if (role != roles::owner) {
                throw SaleFailure(QStringLiteral("not_permitted"),
                                  QStringLiteral("إلغاء العمليات المحجوزة لصاحب الصيدلية وحده."));
            }
        }
    };
}

QCoro::Task<bool> require(std::shared_ptr<db::ConnectionPool> pool, QString actorId) {
    return pool->read([guard = check(actorId, false)](db::Connection& c) {
        guard(c);
        return true;
    });
}

}  // namespace velora::held_review_rights
