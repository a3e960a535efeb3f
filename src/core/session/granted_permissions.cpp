#include "core/session/granted_permissions.h"

#include "domain/staff/staff_roles.h"

#include <optional>

namespace velora {

namespace {

// Person row, else role row; "allowed" is the deciding row's own value.
constexpr const char* kGrantedSql =
    "SELECT rp.permission AS permission, "
    "CASE WHEN pp.id IS NOT NULL THEN pp.allowed ELSE rp.allowed END AS allowed "
    "FROM role_permissions rp LEFT JOIN profile_permissions pp ON pp.pharmacy_id = ?1 "
    "AND pp.permission = rp.permission AND pp.profile_id = ?3 "
    "WHERE rp.pharmacy_id = ?1 AND rp.role = ?2 "
    "UNION SELECT permission, allowed FROM profile_permissions "
    "WHERE pharmacy_id = ?1 AND profile_id = ?3";

// The permission a row grants; none for a row that refuses it or names no
// permission this build knows.
std::optional<Permission> grantedBy(const db::Row& row) {
    if (row.get<std::optional<std::int64_t>>("allowed") != 1)
        return std::nullopt;
    return permissions::fromWire(row.get<QString>("permission"));
}

}  // namespace

std::shared_ptr<db::WatchedQuery<PermissionSet>> watchGrantedFor(db::ConnectionPool& database,
                                                                 QString pharmacyId,
                                                                 QString profileId, QString role) {
    return database.watchAll<std::optional<Permission>>(
        kGrantedSql, {pharmacyId, role, profileId}, &grantedBy,
        [role](std::vector<std::optional<Permission>> rows) {
            PermissionSet granted;
            for (const auto& permission : rows) {
                if (permission)
                    granted.insert(*permission);
            }
            return applyPersonGrants(role, std::move(granted));
        });
}

}  // namespace velora
