/*
 * Works out what the users and permissions pages show about roles, people and discount ceilings,
 * purely from the data passed in and without state of its own. Permission lookups come in layers:
 * lockFor() can rule a row out, personValue() gives a person's own departure, and roleValue()
 * supplies the role's entry beneath it. effectiveFor() joins the three, and other functions build
 * on the lower two. A missing entry means no departure for a person and not allowed for a role.
 */
#include "features/staff/application/permission_rules.h"

#include "domain/common/digits.h"
#include "domain/common/matches_search.h"
#include "domain/staff/staff_roles.h"

namespace velora::permission_rules {

namespace {

// The permissions lockFor() closes wherever the role's own limit doesn't admit them.
bool administrative(Permission p) {
    return p == Permission::manageStaff || p == Permission::manageSettings ||
           p == Permission::manageTerminals;
}

}  // namespace

// Two separate rules. The audit log is settled completely in the first block and never reaches the
// second, where `roleTab` plays no part: an administrative permission is locked alike for a role
// and for a person of that role.
std::optional<Lock> lockFor(bool roleTab, Permission permission, const QString& role) {
    if (permission == Permission::viewAuditLog) {
        if (roleTab)
            return Lock{QStringLiteral("لكل مدير وحده"),
                        QStringLiteral("لا تُمنح بالدور — يمنحها الحساب الرئيسي لكل مدير على حدة")};
        if (role != roles::manager)
            return Lock{QStringLiteral("للمدير فقط"), QStringLiteral("تُمنح لمن دوره مدير فقط")};
        return std::nullopt;
    }
    if (administrative(permission) && !withinCeiling(role, permission)) {
        return Lock{QStringLiteral("بالدور وحده"),
                    QStringLiteral("تُقرّر بالدور وحده — من يملكها يقدر يمنح نفسه كل شيء، فهي "
                                   "للمالك وحده والخادم يرفض منحها لغيره")};
    }
    return std::nullopt;
}

// An unknown role yields an empty map and so ends in false as well. value() doesn't insert
// anything into the matrix.
bool roleValue(const PermissionMatrix& matrix, const QString& role, Permission permission) {
    return matrix.value(role).value(permissions::wire(permission), false);
}

// The three outcomes must be kept apart. A stored false is an explicit denial and comes back as a
// value, while none means that the role decides.
std::optional<bool> personValue(const PermissionMatrix& overrides, const QString& profileId,
                                Permission permission) {
    const auto rows = overrides.constFind(profileId);
    if (rows == overrides.constEnd())
        return std::nullopt;
    const auto row = rows->constFind(permissions::wire(permission));
    if (row == rows->constEnd())
        return std::nullopt;
    return *row;
}

bool effectiveFor(const staff::StaffMember& person, Permission permission,
                  const PermissionMatrix& matrix, const PermissionMatrix& overrides) {
    // The lock comes first, so even a stored true for this person has no effect on a locked
    // permission.
    if (lockFor(false, permission, person.role))
        return false;
    // With the role at true, a person row of false gives false, and no person row gives true.
    return personValue(overrides, person.id, permission)
        .value_or(roleValue(matrix, person.role, permission));
}

// Counts rows whether they allow or deny, and without comparing them with the role. Two rows and
// an own ceiling make 3.
int departureCount(const staff::StaffMember& person, const PermissionMatrix& overrides,
                   const CeilingMap& personCeilings) {
    if (person.isOwner())
        return 0;
    return static_cast<int>(overrides.value(person.id).size()) +
           (personCeilings.contains(person.id) ? 1 : 0);
}

// Entries stored as false are skipped, so true, false, true gives 2. A role without a matrix gives
// 0.
int roleGrants(const PermissionMatrix& matrix, const QString& role) {
    int n = 0;
    for (bool allowed : matrix.value(role))
        n += allowed ? 1 : 0;
    return n;
}

int roleRowDepartures(const QList<staff::StaffMember>& staff, const PermissionMatrix& overrides,
                      const QString& role, Permission permission) {
    int n = 0;
    for (const auto& person : staff) {
        // This tests whether a row exists, not what it says: a person who is explicitly denied
        // counts too.
        if (person.role == role && personValue(overrides, person.id, permission))
            ++n;
    }
    return n;
}

int staffWithRole(const QList<staff::StaffMember>& staff, const QString& role) {
    int n = 0;
    for (const auto& person : staff)
        n += person.role == role ? 1 : 0;
    return n;
}

// A selected id that is no longer in the list isn't an error; the search falls through to the
// default choice.
std::optional<staff::StaffMember> shownPerson(const QList<staff::StaffMember>& staff,
                                              const std::optional<QString>& selectedId) {
    if (selectedId) {
        for (const auto& person : staff) {
            if (person.id == *selectedId)
                return person;
        }
    }
    for (const auto& person : staff) {
        if (!person.isOwner())
            return person;
    }
    if (!staff.isEmpty())
        return staff.front();
    return std::nullopt;
}

// Unlike shownPerson(), this gives none when the list holds only owners.
std::optional<QString> firstNonOwner(const QList<staff::StaffMember>& staff) {
    for (const auto& person : staff) {
        if (!person.isOwner())
            return person.id;
    }
    return std::nullopt;
}

// The wire name is searched along with the label and the hint, so a permission can also be found
// by its technical name.
bool matchesPermission(const QString& query, Permission permission) {
    return matchesSearch(query, {permissions::label(permission), permissions::wire(permission),
                                 permissions::hint(permission)});
}

// A result without a percentage can still be valid, namely an empty personal ceiling, so callers
// have to test `error` and not `pct`. " 15 " gives 15, and 0 and 100 are both accepted.
CeilingInput readCeiling(const QString& typed, bool roleTab) {
    const QString text = typed.trimmed();
    if (text.isEmpty()) {
        if (roleTab)
            return {std::nullopt, QStringLiteral("سقف الدور لا يُترك فارغاً — اكتب نسبة بين 0 و100")};
        return {std::nullopt, {}};
    }
    const auto number = tryParseDigits(text);
    // The range is checked before the cast to int, so an oversized number is refused and never
    // narrowed.
    if (!number || *number < 0 || *number > 100)
        return {std::nullopt, QStringLiteral("سقف الخصم نسبة بين 0 و100")};
    return {static_cast<int>(*number), {}};
}

// The permission is read without asking for a lock, because lockFor() never locks applyDiscount.
std::optional<std::pair<bool, int>> ceilingInForce(const staff::StaffMember& person,
                                                   const PermissionMatrix& matrix,
                                                   const PermissionMatrix& overrides,
                                                   const CeilingMap& roleCeilings,
                                                   const CeilingMap& personCeilings) {
    const bool holds = personValue(overrides, person.id, Permission::applyDiscount)
                           .value_or(roleValue(matrix, person.role, Permission::applyDiscount));
    if (!holds)
        return std::nullopt;
    // Presence decides, not the amount: an own ceiling of 0 beats a role ceiling of 10 and gives
    // true and 0. Without it the result is false and 10, or false and 0 if the role has no ceiling
    // either.
    if (personCeilings.contains(person.id))
        return std::pair{true, personCeilings.value(person.id)};
    return std::pair{false, roleCeilings.value(person.role, 0)};
}

// The texts follow the order of permissions::all(), with the ceiling last.
QStringList departures(const staff::StaffMember& person, const PermissionMatrix& matrix,
                       const PermissionMatrix& overrides, const CeilingMap& roleCeilings,
                       const CeilingMap& personCeilings) {
    QStringList texts;
    if (person.isOwner())
        return texts;
    for (Permission p : permissions::all()) {
        if (const auto value = personValue(overrides, person.id, p)) {
            texts << permissions::label(p) + QStringLiteral(" (") +
                         (*value ? QStringLiteral("مسموح") : QStringLiteral("ممنوع")) +
                         QStringLiteral(")");
        }
    }
    const auto ceiling = ceilingInForce(person, matrix, overrides, roleCeilings, personCeilings);
    // The ceiling is listed only if it is the person's own and applyDiscount is in effect.
    // departureCount() counts an own ceiling without that second condition, so its number can be
    // one higher than the texts here.
    if (ceiling && ceiling->first)
        texts << QStringLiteral("سقف الخصم ") + QString::number(ceiling->second) +
                     QStringLiteral("%");
    return texts;
}

}  // namespace velora::permission_rules
