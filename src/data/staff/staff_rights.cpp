/*
 * Decides whether the acting person holds a permission, from one joined row of profile, personal
 * grant and role grant. actorHolds fetches that row on the caller's connection and holdsIn judges
 * it; callers with a wider statement can pass their own row to holdsIn.
 */
#include "data/staff/staff_rights.h"

#include "core/database/row.h"
#include "domain/staff/staff_roles.h"

#include <cstdint>
#include <optional>
#include <string>

namespace velora::staff_rights {

namespace {

const std::string& actingRightSql() {
    static const std::string sql = std::string("SELECT ") + std::string(kActingRightColumns) +
                                   " FROM " + std::string(kActingRightFrom) + " LIMIT 1";
    return sql;
}

}  // namespace

bool holdsIn(const db::Row& row, Permission permission) {
    if (!row.get<bool>("has_profile"))
        return false;
    if (row.get<std::optional<std::int64_t>>("is_active").value_or(1) != 1)
        return false;
    // Tests for the row itself, not its value: a personal row with a null "allowed" still
    // overrides the role and refuses.
    const bool personRow = row.get<bool>("has_person_row");
    const auto allowed =
        row.get<std::optional<std::int64_t>>(personRow ? "person_allowed" : "role_allowed");
    const QString role = row.get<std::optional<QString>>("role").value_or(roles::cashier);
    // An empty "allowed" compares unequal to 1, so a missing grant is a refusal.
    return allowed == 1 && withinCeiling(role, permission);
}

bool actorHolds(db::Connection& c, const QString& actorId, Permission permission) {
    if (actorId.isEmpty())
        return false;
    return c
        .queryOne(actingRightSql(), {actorId, permissions::wire(permission)},
                  [permission](const db::Row& row) { return holdsIn(row, permission); })
        .value_or(false);
}

}  // namespace velora::staff_rights
