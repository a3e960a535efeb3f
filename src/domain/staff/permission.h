#pragma once

#include <QString>

#include <array>
#include <cstddef>
#include <optional>
#include <set>

namespace velora {

// The groups in which permissions are shown, in display order.
enum class PermissionArea { selling, drawer, overrides, stock, masterData, administration };

// What a person may do. The order is the display order and is relied on by the
// permissions page; the wire names are the CHECK list of the `permission`
// columns of role_permissions and profile_permissions and the backend's
// permission vocabulary, so neither may change.
enum class Permission {
    sell,
    applyDiscount,
    returnSale,
    reprintReceipt,
    openShift,
    closeOwnShift,
    closeAnyShift,
    closeDay,
    reopenDay,
    printZ,
    moveCash,
    approveNegativeStock,
    approveCreditLimit,
    approveExpiredDispense,
    approveBatchSubstitution,
    approveBelowCost,
    approveDiscount,
    receiveStock,
    transferStock,
    countStock,
    reportWaste,
    approveWaste,
    voidVoucher,
    voidPurchaseReturn,
    manageProducts,
    manageKits,
    manageParties,
    manageWarehouses,
    manageTerminals,
    viewReports,
    viewLedger,
    manageStaff,
    manageSettings,
    resolveQuarantine,
    viewAuditLog,
    writeOffRepBonus,
};

inline constexpr std::size_t kPermissionCount = 36;

using PermissionSet = std::set<Permission>;

namespace permissions {

// Every permission in its order.
const std::array<Permission, kPermissionCount>& all();

// The value's name in snake case ("printZ" -> "print_z").
QString wire(Permission permission);
// The permission with this wire name, or none for any other text.
std::optional<Permission> fromWire(const QString& wire);

QString label(Permission permission);
PermissionArea area(Permission permission);
QString hint(Permission permission);

QString areaLabel(PermissionArea area);

}  // namespace permissions

}  // namespace velora
