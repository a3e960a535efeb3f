/*
 * Works out what the unlocked person may do, who can approve a given permission, and how large a
 * discount a person may give. The stream providers watch the database and the current profile, so
 * a change of either builds them again; without a profile they emit an empty or zero value and
 * stop. With one, they start a watched query bound to that person and pass its results to the same
 * emitter. The live ceiling and the two direct reads share one query and one pair of mappers, so
 * they follow the same rule.
 */
#include "core/session/permission_providers.h"

#include "core/providers/from_watched_query.h"
#include "core/session/session_providers.h"
#include "domain/staff/discount_ceiling.h"
#include "domain/staff/staff_roles.h"

namespace velora {

namespace {

// Both permission tables are left-joined, so a person with neither row still comes back, with
// allowed NULL because the CASE has no ELSE. A person row wins even when it refuses: 0 there and 1
// on the role gives 0.
constexpr const char* kApproversSql =
    "SELECT p.id AS id, p.full_name AS full_name, p.role AS role, p.pin_hash AS pin_hash, "
    "CASE WHEN pp.id IS NOT NULL THEN pp.allowed WHEN rp.id IS NOT NULL THEN rp.allowed END "
    "AS allowed "
    "FROM profiles p "
    "LEFT JOIN profile_permissions pp ON pp.pharmacy_id = p.pharmacy_id "
    "AND pp.profile_id = p.id AND pp.permission = ?2 "
    "LEFT JOIN role_permissions rp ON rp.pharmacy_id = p.pharmacy_id "
    "AND rp.role = p.role AND rp.permission = ?2 "
    "WHERE p.pharmacy_id = ?1 AND p.is_active = 1 ORDER BY p.full_name";

// The role row is an inner join, so a role without an apply_discount row yields no result row,
// even when the person has one. The two columns fall back separately: a person row with allowed 1
// and a NULL ceiling, on a role with ceiling 10, gives 10 and 1.
constexpr const char* kCeilingSql =
    "SELECT CASE WHEN pp.id IS NOT NULL AND pp.ceiling_pct IS NOT NULL THEN pp.ceiling_pct "
    "ELSE rp.ceiling_pct END AS ceiling_pct, "
    "CASE WHEN pp.id IS NOT NULL THEN pp.allowed ELSE rp.allowed END AS allowed "
    "FROM profiles p "
    "JOIN role_permissions rp ON rp.pharmacy_id = p.pharmacy_id AND rp.role = p.role "
    "AND rp.permission = 'apply_discount' "
    "LEFT JOIN profile_permissions pp ON pp.pharmacy_id = p.pharmacy_id "
    "AND pp.profile_id = p.id AND pp.permission = 'apply_discount' "
    "WHERE p.id = ?";

// Whether a person holds a permission for approving: a row decides, and with
// no row the role's ceiling does.
bool effectivelyHolds(const std::optional<std::int64_t>& allowed, const QString& role,
                      Permission permission) {
    // A stored value settles the matter, and anything but 1 refuses. The role ceiling is consulted
    // just for NULL, which the query gives when no row exists.
    if (allowed)
        return *allowed == 1;
    return withinCeiling(role, permission);
}

DiscountCeilingRow ceilingRowOf(const db::Row& row) {
    return DiscountCeilingRow{row.get<std::optional<double>>("ceiling_pct"),
                              row.get<std::optional<std::int64_t>>("allowed")};
}

// No matching row is handed on as an empty list, so ceilingFrom decides that case too.
int ceilingOf(const std::vector<DiscountCeilingRow>& rows) {
    return ceilingFrom(QList<DiscountCeilingRow>(rows.begin(), rows.end()));
}

// One approver row, or none when the person does not effectively hold the
// permission.
std::optional<ApproverProfile> approverOf(const db::Row& row, Permission permission) {
    const QString role = row.get<std::optional<QString>>("role").value_or(QString());
    if (!effectivelyHolds(row.get<std::optional<std::int64_t>>("allowed"), role, permission))
        return std::nullopt;
    const QString pinHash = row.get<std::optional<QString>>("pin_hash").value_or(QString());
    // The hash itself stays here; the result carries just whether a PIN is set.
    return ApproverProfile{row.get<QString>("id"),
                           row.get<std::optional<QString>>("full_name").value_or(QString()),
                           roles::label(role), !pinHash.isEmpty()};
}

// Watches the profile, so the provider that calls this runs again when the person changes. A
// profile that is loading, one that failed without a value and one that loaded as none all come
// out as none.
std::optional<Profile> currentProfile(Ref& ref) {
    const auto value = ref.watch(currentProfileProvider);
    const auto* held = value.valueOrNull();
    return held ? *held : std::nullopt;
}

}  // namespace

const StreamProvider<PermissionSet> grantedPermissionsProvider{
    QStringLiteral("grantedPermissionsProvider"), [](Ref& ref, Emitter<PermissionSet> out) {
        auto database = ref.watch(databaseProvider);
        const auto profile = currentProfile(ref);
        if (!profile) {
            out(PermissionSet{});
            return;
        }
        // The profile is copied into the closure, which keeps the query bound to this person; a
        // change of person builds a new one through the watch above.
        auto watchGranted = fromWatchedQuery([database, person = *profile](Ref&) {
            return watchGrantedFor(*database, person.pharmacyId, person.id, person.role);
        });
        watchGranted(ref, out);
    }};

const ProviderFamily<bool, Permission> canProvider{
    QStringLiteral("canProvider"),
    [](Ref& ref, const Permission& permission) {
        const auto granted = ref.watch(grantedPermissionsProvider);
        const auto* set = granted.valueOrNull();
        return set != nullptr && set->contains(permission);
    },
    Lifetime::KeepAlive};

const StreamProviderFamily<QList<ApproverProfile>, Permission> approversProvider{
    QStringLiteral("approversProvider"),
    [](Ref& ref, Emitter<QList<ApproverProfile>> out, const Permission& permission) {
        auto database = ref.watch(databaseProvider);
        const auto profile = currentProfile(ref);
        if (!profile) {
            out(QList<ApproverProfile>{});
            return;
        }
        // The order matters: ?1 is the pharmacy and ?2 the permission, which the query uses in
        // both joins.
        const db::SqlArgs args{profile->pharmacyId, permissions::wire(permission)};
        auto watchApprovers = fromWatchedQuery([database, args, permission](Ref&) {
            return database->watchAll<std::optional<ApproverProfile>>(
                kApproversSql, args,
                [permission](const db::Row& row) { return approverOf(row, permission); },
                [](std::vector<std::optional<ApproverProfile>> rows) {
                    // The row mapper can turn a person down, so rows arrive as optionals. Dropping
                    // the empty ones keeps the name order of the query.
                    QList<ApproverProfile> list;
                    for (auto& approver : rows) {
                        if (approver)
                            list.append(std::move(*approver));
                    }
                    return list;
                });
        });
        watchApprovers(ref, out);
    },
    Lifetime::KeepAlive};

const StreamProvider<int> discountCeilingProvider{
    QStringLiteral("discountCeilingProvider"), [](Ref& ref, Emitter<int> out) {
        auto database = ref.watch(databaseProvider);
        const auto profile = currentProfile(ref);
        if (!profile) {
            out(0);
            return;
        }
        const QString profileId = profile->id;
        auto watchCeiling = fromWatchedQuery([database, profileId](Ref&) {
            return database->watchAll<DiscountCeilingRow>(kCeilingSql, {profileId}, &ceilingRowOf,
                                                          &ceilingOf);
        });
        watchCeiling(ref, out);
    }};

QCoro::Task<int> discountCeilingOnce(Ref ref, QString profileId) {
    // Reads the database instead of watching it, so the caller is not run again when it changes.
    // The pool argument selects the overload below.
    auto reading = discountCeilingOnce(ref.read(databaseProvider), std::move(profileId));
    co_return co_await std::move(reading);
}

int discountCeilingOn(db::Connection& connection, const QString& profileId) {
    return ceilingOf(connection.queryAll(kCeilingSql, {profileId}, &ceilingRowOf));
}

QCoro::Task<int> discountCeilingOnce(std::shared_ptr<db::ConnectionPool> database,
                                     QString profileId) {
    auto task = database->read([profileId](db::Connection& c) {
        return ceilingOf(c.queryAll(kCeilingSql, {profileId}, &ceilingRowOf));
    });
    co_return co_await task;
}

}  // namespace velora
