#pragma once

#include "core/database/connection_pool.h"
#include "core/database/watched_query.h"

#include <qcoro/qcorotask.h>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>

namespace velora {

class Clock;

namespace staff {

// One row of the staff list of the users and permissions pages (the lock
// screen has a StaffMember of its own).
struct StaffMember {
    QString id;
    QString fullName;                          // "" when null
    QString role = QStringLiteral("cashier");  // a profile without a role is a cashier
    bool isActive = true;
    bool hasPin = false;  // an empty pin_hash counts as set
    std::int64_t invoicesToday = 0;
    std::optional<QString> phone;
    std::optional<QDateTime> lastAt;  // local time of the last posted document

    QString roleAr() const;
    // The first letter of the full name, or "؟".
    QString initial() const;
    bool isOwner() const { return role == QLatin1String("owner"); }

    friend bool operator==(const StaffMember&, const StaffMember&) = default;
};

}  // namespace staff

// The seven badges of a role in the invitation dialog, each standing for one
// permission.
enum class PermissionGroup { sell, inventory, purchasing, repBonus, reports, waste, settings };

namespace permission_groups {
const std::array<PermissionGroup, 7>& all();
QString label(PermissionGroup group);
// The wire name of the permission the group stands for.
QString permission(PermissionGroup group);
}  // namespace permission_groups

using RolePermissionGroups = QMap<QString, std::set<PermissionGroup>>;
// key -> permission wire name -> allowed; the key is a role or a profile id.
using PermissionMatrix = QMap<QString, QMap<QString, bool>>;
// key -> whole percent 0..100; the key is a role or a profile id.
using CeilingMap = QMap<QString, int>;

// A refused staff change; the message is shown as it stands.
class StaffFailure : public std::runtime_error {
public:
    explicit StaffFailure(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

// The pharmacy's staff and the permission matrix over the local database.
// The only writes go to profiles, each in its own synchronised transaction;
// the permission tables are pull-only and are only read here.
//
// Both writes take the person who acts and refuse, inside the transaction,
// unless that person is active and effectively holds manageStaff (a person
// row decides, else the role row, bounded by the role's fixed ceiling, so
// only an owner can hold it and only an owner makes an owner). The last
// active owner can be neither switched off nor given another role.
class StaffRepository {
public:
    StaffRepository(std::shared_ptr<db::ConnectionPool> database, const Clock& clock)
        : m_database(std::move(database)), m_clock(&clock) {}

    // Every profile, active people first, then by full name; `businessDate`
    // (YYYY-MM-DD) counts today's posted sales.
    std::shared_ptr<db::WatchedQuery<QList<staff::StaffMember>>> watchStaff(
        QString businessDate) const;
    std::shared_ptr<db::WatchedQuery<RolePermissionGroups>> watchRolePermissions() const;
    std::shared_ptr<db::WatchedQuery<PermissionMatrix>> watchRolePermissionMatrix() const;
    std::shared_ptr<db::WatchedQuery<PermissionMatrix>> watchProfileOverrides() const;
    // Roles holding apply_discount with a ceiling.
    std::shared_ptr<db::WatchedQuery<CeilingMap>> watchDiscountCeilings() const;
    // People whose apply_discount row carries a ceiling, allowed or not.
    std::shared_ptr<db::WatchedQuery<CeilingMap>> watchProfileDiscountCeilings() const;

    // Switches an account on or off. StaffFailure for switching off oneself,
    // a missing profile, the last active owner or an actor without the right.
    QCoro::Task<> setActive(bool active, QString actingId, QString profileId) const;
    // Gives a person another role; the same role writes nothing. StaffFailure
    // for a missing profile, the last active owner or an actor without the
    // right.
    QCoro::Task<> setRole(QString profileId, QString role, QString actingId) const;

private:
    std::shared_ptr<db::ConnectionPool> m_database;
    const Clock* m_clock;
};

}  // namespace velora
