#include "core/session/permission_providers.h"

#include "core/providers/from_watched_query.h"
#include "core/session/session_providers.h"
#include "domain/staff/discount_ceiling.h"
#include "domain/staff/staff_roles.h"

namespace velora {

namespace {

// Person row, else role row; "allowed" is the deciding row's own value.
const QString kGrantedSql = QStringLiteral(
    "SELECT rp.permission, CASE WHEN pp.id IS NOT NULL THEN pp.allowed ELSE rp.allowed END "
    "FROM role_permissions rp LEFT JOIN profile_permissions pp ON pp.pharmacy_id = ?1 "
    "AND pp.permission = rp.permission AND pp.profile_id = ?3 "
    "WHERE rp.pharmacy_id = ?1 AND rp.role = ?2 "
    "UNION SELECT permission, allowed FROM profile_permissions "
    "WHERE pharmacy_id = ?1 AND profile_id = ?3");

const QString kApproversSql = QStringLiteral(
    "SELECT p.id, p.full_name, p.role, p.pin_hash, "
    "CASE WHEN pp.id IS NOT NULL THEN pp.allowed WHEN rp.id IS NOT NULL THEN rp.allowed END "
    "FROM profiles p "
    "LEFT JOIN profile_permissions pp ON pp.pharmacy_id = p.pharmacy_id "
    "AND pp.profile_id = p.id AND pp.permission = ?2 "
    "LEFT JOIN role_permissions rp ON rp.pharmacy_id = p.pharmacy_id "
    "AND rp.role = p.role AND rp.permission = ?2 "
    "WHERE p.pharmacy_id = ?1 AND p.is_active = 1 ORDER BY p.full_name");

const QString kCeilingSql = QStringLiteral(
    "SELECT CASE WHEN pp.id IS NOT NULL AND pp.ceiling_pct IS NOT NULL THEN pp.ceiling_pct "
    "ELSE rp.ceiling_pct END, "
    "CASE WHEN pp.id IS NOT NULL THEN pp.allowed ELSE rp.allowed END "
    "FROM profiles p "
    "JOIN role_permissions rp ON rp.pharmacy_id = p.pharmacy_id AND rp.role = p.role "
    "AND rp.permission = 'apply_discount' "
    "LEFT JOIN profile_permissions pp ON pp.pharmacy_id = p.pharmacy_id "
    "AND pp.profile_id = p.id AND pp.permission = 'apply_discount' "
    "WHERE p.id = ?");

// Whether a person holds a permission for approving: a row decides, and with
// no row the role's ceiling does.
bool effectivelyHolds(const std::optional<std::int64_t>& allowed, const QString& role,
                      Permission permission) {
    if (allowed)
        return *allowed == 1;
    return withinCeiling(role, permission);
}

int readCeiling(db::Statement& s) {
    QList<DiscountCeilingRow> rows;
    while (s.step()) {
        DiscountCeilingRow row;
        if (!s.isNull(0))
            row.ceilingPct = s.columnDouble(0);
        row.allowed = s.columnIntOrNull(1);
        rows.append(row);
    }
    return ceilingFrom(rows);
}

std::optional<Profile> currentProfile(Ref& ref) {
    const auto value = ref.watch(currentProfileProvider);
    const auto* held = value.valueOrNull();
    return held ? *held : std::nullopt;
}

}  // namespace

std::shared_ptr<db::WatchedQuery<PermissionSet>> watchGrantedFor(db::ConnectionPool& database,
                                                                 QString pharmacyId,
                                                                 QString profileId, QString role) {
    return database.watch<PermissionSet>(
        kGrantedSql, {pharmacyId, role, profileId}, [role](db::Statement& s) {
            PermissionSet granted;
            while (s.step()) {
                if (s.isNull(1) || s.columnInt(1) != 1)
                    continue;
                if (auto p = permissions::fromWire(s.columnText(0)))
                    granted.insert(*p);
            }
            return applyPersonGrants(role, std::move(granted));
        });
}

const StreamProvider<PermissionSet> grantedPermissionsProvider{
    QStringLiteral("grantedPermissionsProvider"), [](Ref& ref, Emitter<PermissionSet> out) {
        auto database = ref.watch(databaseProvider);
        const auto profile = currentProfile(ref);
        if (!profile) {
            out(PermissionSet{});
            return;
        }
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
        const db::SqlArgs args{profile->pharmacyId, permissions::wire(permission)};
        auto watchApprovers = fromWatchedQuery([database, args, permission](Ref&) {
            return database->watch<QList<ApproverProfile>>(
                kApproversSql, args, [permission](db::Statement& s) {
                    QList<ApproverProfile> list;
                    while (s.step()) {
                        const QString role = s.isNull(2) ? QString() : s.columnText(2);
                        if (!effectivelyHolds(s.columnIntOrNull(4), role, permission))
                            continue;
                        const QString pinHash = s.isNull(3) ? QString() : s.columnText(3);
                        list.append(ApproverProfile{s.columnText(0),
                                                    s.isNull(1) ? QString() : s.columnText(1),
                                                    roles::label(role), !pinHash.isEmpty()});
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
            return database->watch<int>(kCeilingSql, {profileId}, &readCeiling);
        });
        watchCeiling(ref, out);
    }};

QCoro::Task<int> discountCeilingOnce(Ref ref, QString profileId) {
    auto reading = discountCeilingOnce(ref.read(databaseProvider), std::move(profileId));
    co_return co_await std::move(reading);
}

QCoro::Task<int> discountCeilingOnce(std::shared_ptr<db::ConnectionPool> database,
                                     QString profileId) {
    auto task = database->read([profileId](db::Connection& c) {
        const QByteArray sql = kCeilingSql.toUtf8();
        db::Statement s = c.prepare(std::string_view(sql.constData(), sql.size()));
        s.bind(1, profileId);
        return readCeiling(s);
    });
    co_return co_await task;
}

}  // namespace velora
