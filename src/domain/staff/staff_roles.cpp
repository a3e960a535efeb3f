/*
 * Fixes the largest set of permissions each role may hold and checks single permissions against
 * it. Owner and manager start from permissions::all(), so a new permission reaches both unless the
 * manager's exclusions name it; pharmacist and cashier list theirs, so it stays out until added.
 * Each set is built once, on first use, and handed out by reference.
 */
#include "domain/staff/staff_roles.h"

namespace velora {

namespace {

using P = Permission;

const PermissionSet& ownerCeiling() {
    static const PermissionSet set(permissions::all().begin(), permissions::all().end());
    return set;
}

const PermissionSet& managerCeiling() {
    static const PermissionSet set = [] {
        PermissionSet s = ownerCeiling();
        for (P p : {P::reopenDay, P::manageStaff, P::manageSettings, P::viewAuditLog})
            s.erase(p);
        return s;
    }();
    return set;
}

const PermissionSet& pharmacistCeiling() {
    static const PermissionSet set{
        P::sell,         P::applyDiscount, P::returnSale,  P::reprintReceipt,
        P::openShift,    P::closeOwnShift, P::printZ,      P::moveCash,
        P::receiveStock, P::transferStock, P::countStock,  P::reportWaste,
        P::manageKits,   P::manageParties, P::viewReports, P::writeOffRepBonus,
    };
    return set;
}

const PermissionSet& cashierCeiling() {
    static const PermissionSet set{
        P::sell,          P::returnSale, P::reprintReceipt, P::openShift,
        P::closeOwnShift, P::printZ,     P::moveCash,       P::reportWaste,
    };
    return set;
}

}  // namespace

namespace roles {

QString label(const QString& role) {
    if (role == owner)
        return QStringLiteral("مدير النظام");
    if (role == manager)
        return QStringLiteral("مدير");
    if (role == pharmacist)
        return QStringLiteral("صيدلاني");
    return QStringLiteral("كاشير");
}

const PermissionSet& ceiling(const QString& role) {
    // Static because a reference to it is returned.
    static const PermissionSet none;
    if (role == owner)
        return ownerCeiling();
    if (role == manager)
        return managerCeiling();
    if (role == pharmacist)
        return pharmacistCeiling();
    if (role == cashier)
        return cashierCeiling();
    return none;
}

}  // namespace roles

bool withinCeiling(const QString& role, Permission permission) {
    return roles::ceiling(role).contains(permission);
}

// Touches viewAuditLog alone; the other grants pass through without being compared with the
// ceiling. A manager's grant survives here although managerCeiling() lacks that permission, so
// filtering by the ceiling after this call would take it away again.
PermissionSet applyPersonGrants(const QString& role, PermissionSet granted) {
    if (role == roles::owner) {
        granted.insert(Permission::viewAuditLog);
    } else if (role != roles::manager) {
        granted.erase(Permission::viewAuditLog);
    }
    return granted;
}

}  // namespace velora
