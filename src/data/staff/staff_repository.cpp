/*
 * Feeds the staff pages with live queries over profiles, invoices and the permission tables, and
 * applies the two changes to an account. On the read side watchAll turns database rows into plain
 * records through readMember or grantOf, and a second function folds those records into the list,
 * map or badge sets a page uses. On the write side setActive and setRole build a body that checks
 * and updates the profile, and hand it with staffGuard to guardedWrite. Refusals surface as
 * StaffFailure carrying one of the message constants below.
 */
#include "data/staff/staff_repository.h"

#include "core/database/row.h"
#include "core/utils/clock.h"
#include "core/utils/instant_text.h"
#include "core/utils/ready_task.h"
#include "data/gate/guarded_write.h"
#include "domain/common/initials.h"
#include "domain/staff/permission.h"
#include "domain/staff/staff_roles.h"

#include <algorithm>
#include <cmath>

namespace velora {

namespace staff {

QString StaffMember::roleAr() const {
    return roles::label(role);
}

QString StaffMember::initial() const {
    const QString letter = firstLetter(fullName);
    return letter.isEmpty() ? QStringLiteral("؟") : letter;
}

}  // namespace staff

namespace permission_groups {

namespace {
// Static text is held as char pointers: the label is UTF-8 and the permission plain ASCII, which
// is why label() and permission() decode them differently.
struct GroupInfo {
    PermissionGroup group;
    const char* label;
    const char* permission;
};
// Entries must stand in the order of the PermissionGroup enumerators, because label() and
// permission() use the enumerator's value as the index. PermissionGroup::reports is 4 and so reads
// the fifth entry; a swapped pair would give a badge another group's permission.
const std::array<GroupInfo, 7> kGroups{{
    {PermissionGroup::sell, "نقطة البيع", "sell"},
    {PermissionGroup::inventory, "المواد والمخزون", "manage_products"},
    {PermissionGroup::purchasing, "الشراء والمذاخر", "receive_stock"},
    {PermissionGroup::repBonus, "شطب بونص المندوبين", "write_off_rep_bonus"},
    {PermissionGroup::reports, "التقارير والأرباح", "view_reports"},
    {PermissionGroup::waste, "التالف والإرجاع", "report_waste"},
    {PermissionGroup::settings, "إعدادات النظام", "manage_settings"},
}};
}  // namespace

const std::array<PermissionGroup, 7>& all() {
    // Built from kGroups on the first call and kept, so the order and content of the list follow
    // the table and the returned reference stays valid.
    static const std::array<PermissionGroup, 7> list = [] {
        std::array<PermissionGroup, 7> out{};
        for (std::size_t i = 0; i < kGroups.size(); ++i)
            out[i] = kGroups[i].group;
        return out;
    }();
    return list;
}

QString label(PermissionGroup group) {
    return QString::fromUtf8(kGroups[static_cast<std::size_t>(group)].label);
}

QString permission(PermissionGroup group) {
    return QString::fromLatin1(kGroups[static_cast<std::size_t>(group)].permission);
}

}  // namespace permission_groups

namespace {

// The two grouped subqueries give at most one row per person, so the joins cannot multiply
// profiles. "activity" takes the latest posted document of whatever type, while "today" counts
// posted sales of the bound business date. The left joins keep people without invoices, with a
// null last_at and a count of 0; the id at the end of the ordering keeps people of the same name
// in a fixed order.
constexpr const char* kStaffSql =
    "WITH activity AS (SELECT created_by, MAX(occurred_at) AS last_at FROM invoices "
    "WHERE status = 'posted' GROUP BY created_by), "
    "today AS (SELECT created_by, COUNT(*) AS n FROM invoices WHERE status = 'posted' "
    "AND doc_type = 'sale' AND business_date = ?1 GROUP BY created_by) "
    "SELECT p.id, p.full_name, p.role, p.phone, p.is_active, "
    "p.pin_hash IS NOT NULL AS has_pin, a.last_at, COALESCE(t.n, 0) AS today_n "
    "FROM profiles p LEFT JOIN activity a ON a.created_by = p.id "
    "LEFT JOIN today t ON t.created_by = p.id "
    "ORDER BY p.is_active DESC, p.full_name, p.id";

// The grant rows of roles and of people, the role or the person as "holder".
constexpr const char* kRoleRowsSql =
    "SELECT role AS holder, permission, allowed, ceiling_pct FROM role_permissions";
constexpr const char* kProfileRowsSql =
    "SELECT profile_id AS holder, permission, allowed, ceiling_pct FROM profile_permissions";

constexpr const char* kTargetSql = "SELECT role, is_active FROM profiles WHERE id = ?";
// Leaves out the profile being changed, so a count of 0 means that no active owner would remain
// after it.
constexpr const char* kOtherOwnersSql =
    "SELECT COUNT(*) FROM profiles WHERE role = 'owner' AND is_active = 1 AND id <> ?";

const QString kNoRight =
    QStringLiteral("تغيير الأدوار وتفعيل الحسابات يحتاج صلاحية «إدارة الموظفين والصلاحيات»");
const QString kSelfOff = QStringLiteral("لا يمكنك إيقاف حسابك أنت");
const QString kGone = QStringLiteral("لم يعد هذا الحساب موجوداً");
const QString kLastOwnerOff = QStringLiteral("لا يمكن إيقاف آخر حساب بصلاحية مدير النظام");
const QString kLastOwnerRole = QStringLiteral("لا يمكن تغيير دور آخر حساب بصلاحية مدير النظام");

std::optional<QString> textOrNone(const db::Row& row, const char* name) {
    return row.get<std::optional<QString>>(name);
}

// Null columns get the defaults of StaffMember here, so the pages need not handle them: a null
// role reads as cashier and a null is_active as active.
staff::StaffMember readMember(const db::Row& row) {
    staff::StaffMember m;
    m.id = row.get<QString>("id");
    m.fullName = textOrNone(row, "full_name").value_or(QString());
    m.role = textOrNone(row, "role").value_or(QStringLiteral("cashier"));
    m.isActive = row.get<std::optional<std::int64_t>>("is_active").value_or(1) == 1;
    m.hasPin = row.get<std::optional<std::int64_t>>("has_pin").value_or(0) == 1;
    m.invoicesToday = row.get<std::optional<std::int64_t>>("today_n").value_or(0);
    m.phone = textOrNone(row, "phone");
    // A person without posted documents, or with a time that parseInstant cannot read, keeps an
    // empty lastAt instead of failing the whole list.
    if (const auto last = textOrNone(row, "last_at")) {
        if (const auto at = parseInstant(*last))
            m.lastAt = at->toLocalTime();
    }
    return m;
}

// Drops the fraction before limiting the range, so a ceiling is never rounded up: 12.9 gives 12,
// 150 gives 100 and -3 gives 0.
int clampedPercent(double value) {
    return static_cast<int>(std::clamp(std::trunc(value), 0.0, 100.0));
}

// One row of kRoleRowsSql or kProfileRowsSql.
struct StaffRepositoryGrant {
    // The fields are optional so that a null column reaches the reading functions, which decide
    // themselves whether to skip the row or count it as refused.
    std::optional<QString> holder;
    std::optional<QString> permission;
    std::optional<std::int64_t> allowed;
    std::optional<double> ceilingPct;
};

StaffRepositoryGrant grantOf(const db::Row& row) {
    return StaffRepositoryGrant{row.get<std::optional<QString>>("holder"),
                                row.get<std::optional<QString>>("permission"),
                                row.get<std::optional<std::int64_t>>("allowed"),
                                row.get<std::optional<double>>("ceiling_pct")};
}

QList<staff::StaffMember> staffListOf(std::vector<staff::StaffMember> rows) {
    QList<staff::StaffMember> list;
    // The vector is passed by value and owned here, so its members can be moved out rather than
    // copied.
    for (staff::StaffMember& member : rows)
        list.append(std::move(member));
    return list;
}

// Rows without a key or a permission are skipped.
PermissionMatrix readMatrix(std::vector<StaffRepositoryGrant> rows) {
    PermissionMatrix matrix;
    for (const StaffRepositoryGrant& row : rows) {
        const auto& key = row.holder;
        const auto& permission = row.permission;
        if (!key || key->isEmpty() || !permission || permission->isEmpty())
            continue;
        // A refused or null "allowed" is stored as false, not left out. For personal overrides
        // that matters: false is a refusal of its own, while a missing entry leaves the decision
        // to the role.
        matrix[*key][*permission] = row.allowed == 1;
    }
    return matrix;
}

// apply_discount rows with a ceiling; `allowedOnly` leaves out refused rows.
CeilingMap readCeilings(const std::vector<StaffRepositoryGrant>& rows, bool allowedOnly) {
    CeilingMap ceilings;
    for (const StaffRepositoryGrant& row : rows) {
        const auto& key = row.holder;
        // An empty optional differs from any text, so a row with a null permission is skipped here
        // too.
        if (!key || row.permission != QStringLiteral("apply_discount"))
            continue;
        // Applies to the role map, where a ceiling without the right has no meaning. The personal
        // map is read with allowedOnly off and keeps it.
        if (allowedOnly && row.allowed != 1)
            continue;
        const auto& pct = row.ceilingPct;
        if (!pct)
            continue;
        ceilings[*key] = clampedPercent(*pct);
    }
    return ceilings;
}

// Turns granted permissions into badges. Permissions that no group stands for are ignored: a role
// allowed "sell" and "apply_discount" gets the sell badge alone, and a role with no matching grant
// has no entry in the map.
RolePermissionGroups readRoleGroups(std::vector<StaffRepositoryGrant> rows) {
    RolePermissionGroups groups;
    for (const StaffRepositoryGrant& row : rows) {
        if (row.allowed != 1)
            continue;
        const auto& role = row.holder;
        const auto& permission = row.permission;
        if (!role || !permission)
            continue;
        for (PermissionGroup group : permission_groups::all()) {
            if (permission_groups::permission(group) == *permission)
                groups[*role].insert(group);
        }
    }
    return groups;
}

// The actor must be active and effectively hold manageStaff.
gate::WriteGuard staffGuard(QString actingId) {
    return gate::WriteGuard::right(
        std::move(actingId), Permission::manageStaff,
        [](gate::Refusal, Permission, const QString&) { throw StaffFailure(kNoRight); });
}

// Must run on the connection of the write it protects, so that the count and the following update
// belong to one transaction.
bool anotherActiveOwner(db::Connection& c, const QString& profileId) {
    return c.queryOne<std::int64_t>(kOtherOwnersSql, {profileId}).value_or(0) > 0;
}

}  // namespace

std::shared_ptr<db::WatchedQuery<QList<staff::StaffMember>>> StaffRepository::watchStaff(
    QString businessDate) const {
    // The date is bound when the watch is made, so a new business day needs a new call. readMember
    // handles single rows and staffListOf the finished set.
    return m_database->watchAll<staff::StaffMember>(kStaffSql, {businessDate}, &readMember,
                                                    &staffListOf);
}

std::shared_ptr<db::WatchedQuery<RolePermissionGroups>> StaffRepository::watchRolePermissions()
    const {
    // This and the next watch read the same role rows; only the folding differs, here into badges
    // and there into the full matrix with its refusals.
    return m_database->watchAll<StaffRepositoryGrant>(kRoleRowsSql, {}, &grantOf, &readRoleGroups);
}

std::shared_ptr<db::WatchedQuery<PermissionMatrix>> StaffRepository::watchRolePermissionMatrix()
    const {
    return m_database->watchAll<StaffRepositoryGrant>(kRoleRowsSql, {}, &grantOf, &readMatrix);
}

std::shared_ptr<db::WatchedQuery<PermissionMatrix>> StaffRepository::watchProfileOverrides() const {
    return m_database->watchAll<StaffRepositoryGrant>(kProfileRowsSql, {}, &grantOf, &readMatrix);
}

std::shared_ptr<db::WatchedQuery<CeilingMap>> StaffRepository::watchDiscountCeilings() const {
    return m_database->watchAll<StaffRepositoryGrant>(
        kRoleRowsSql, {}, &grantOf,
        [](const std::vector<StaffRepositoryGrant>& rows) { return readCeilings(rows, true); });
}

std::shared_ptr<db::WatchedQuery<CeilingMap>> StaffRepository::watchProfileDiscountCeilings()
    const {
    return m_database->watchAll<StaffRepositoryGrant>(
        kProfileRowsSql, {}, &grantOf,
        [](const std::vector<StaffRepositoryGrant>& rows) { return readCeilings(rows, false); });
}

// Reports failures through the returned task. The body runs inside guardedWrite, and an exception
// from it stops the change before the update.
QCoro::Task<> StaffRepository::setActive(bool active, QString actingId, QString profileId) const {
    // Needs no data from the database, so it is answered before a transaction is opened. Switching
    // oneself on is not stopped here.
    if (!active && actingId == profileId)
        return failedTask<>(StaffFailure(kSelfOff));
    // Taken once, outside the body, so the stored time is that of the request and not of the
    // moment the transaction runs.
    const QString now = canonicalInstantText(m_clock->now());
    auto body = [active, profileId, now](db::Connection& c) {
        // Two cases stay apart here: no row leaves the optional empty and means the profile is
        // gone, while a row with a null role yields "cashier".
        const auto role = c.queryOne(kTargetSql, {profileId}, [](const db::Row& row) {
            return row.get<std::optional<QString>>("role").value_or(QStringLiteral("cashier"));
        });
        if (!role)
            throw StaffFailure(kGone);
        // Concerns switching off only; switching an owner on cannot reduce the number of active
        // owners.
        if (!active && *role == roles::owner && !anotherActiveOwner(c, profileId))
            throw StaffFailure(kLastOwnerOff);
        c.exec("UPDATE profiles SET is_active = ?, updated_at = ? WHERE id = ?",
               {active ? 1 : 0, now, profileId});
    };
    return gate::guardedWrite(*m_database, staffGuard(actingId), std::move(body));
}

// Follows the same path as setActive, but has no rule against acting on oneself: an owner may give
// up the role as long as another active owner exists.
QCoro::Task<> StaffRepository::setRole(QString profileId, QString role, QString actingId) const {
    const QString now = canonicalInstantText(m_clock->now());
    auto body = [profileId, role, now](db::Connection& c) {
        const auto current = c.queryOne(kTargetSql, {profileId}, [](const db::Row& row) {
            return row.get<std::optional<QString>>("role").value_or(QStringLiteral("cashier"));
        });
        if (!current)
            throw StaffFailure(kGone);
        // Stands before the owner check, so giving the last owner the role of owner again is
        // accepted and leaves updated_at alone. A null role counts as cashier, so choosing cashier
        // for it writes nothing either.
        if (*current == role)
            return;
        // Past the equality check the new role is known to differ, so a current owner is about to
        // lose the role.
        if (*current == roles::owner && !anotherActiveOwner(c, profileId))
            throw StaffFailure(kLastOwnerRole);
        c.exec("UPDATE profiles SET role = ?, updated_at = ? WHERE id = ?", {role, now, profileId});
    };
    return gate::guardedWrite(*m_database, staffGuard(actingId), std::move(body));
}

}  // namespace velora
