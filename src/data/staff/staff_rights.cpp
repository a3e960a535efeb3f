#include "data/staff/staff_rights.h"

#include "core/database/row.h"
#include "domain/staff/staff_roles.h"

#include <cstdint>
#include <optional>

namespace velora::staff_rights {

namespace {

constexpr const char* kActingRightSql =
    "SELECT p.role, p.is_active, pp.id IS NOT NULL AS has_person_row, "
    "pp.allowed AS person_allowed, rp.allowed AS role_allowed "
    "FROM profiles p "
    "LEFT JOIN profile_permissions pp ON pp.pharmacy_id = p.pharmacy_id "
    "AND pp.profile_id = p.id AND pp.permission = ?2 "
    "LEFT JOIN role_permissions rp ON rp.pharmacy_id = p.pharmacy_id "
    "AND rp.role = p.role AND rp.permission = ?2 "
    "WHERE p.id = ?1 LIMIT 1";

struct ActingPerson {
    QString role;
    bool active = false;
    std::optional<std::int64_t> allowed;  // the deciding row's value
};

}  // namespace

bool actorHolds(db::Connection& c, const QString& actorId, Permission permission) {
    if (actorId.isEmpty())
        return false;
    const auto actor = c.queryOne(
        kActingRightSql, {actorId, permissions::wire(permission)}, [](const db::Row& row) {
            const bool personRow = row.get<bool>("has_person_row");
            return ActingPerson{row.get<std::optional<QString>>("role").value_or(roles::cashier),
                                row.get<std::optional<std::int64_t>>("is_active").value_or(1) == 1,
                                row.get<std::optional<std::int64_t>>(personRow ? "person_allowed"
                                                                               : "role_allowed")};
        });
    return actor && actor->active && actor->allowed == 1 && withinCeiling(actor->role, permission);
}

}  // namespace velora::staff_rights
