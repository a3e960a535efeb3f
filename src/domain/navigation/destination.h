#pragma once

#include "domain/staff/permission.h"

#include <QList>
#include <QString>

#include <array>
#include <cstddef>
#include <optional>

namespace velora {

// The pages of the signed-in interface, exactly one active at a time. The
// order is the order of the default rail, of the rail editor's candidates and
// of the lists page; each value's name is how stored rail lists spell it, so
// neither the order nor the names may change.
enum class Destination {
    sell,
    buy,
    customers,
    materials,
    movement,
    receipts,
    damaged,
    lists,
    expiry,
    vouchers,
    salesReport,
    profits,
    stockValue,
    bestsellers,
    busyHours,
    shortage,
    bonus,
    sessions,
    users,
    permissions,
    categories,
    warehouses,
    endOfDay,
    transfers,
    stocktake,
    kits,
    purchaseReturns,
    expenses,
    quarantine,
    audit,
    settings,
};

inline constexpr std::size_t kDestinationCount = 31;

// The constant texts and flags of one destination. The icon is the screens'
// business (destinationIcon in the shell).
struct DestinationInfo {
    const char* name;   // the value's name, as stored
    QString title;      // short label under the rail icon
    QString subtitle;   // one-line description
    QString group;      // the lists page's group
    QString pageTitle;  // the full title (launcher, lists page, denied page)
    bool inRail;        // part of the default rail
    QString railGroup;  // the rail editor's section; empty for none
    std::optional<Permission> requiredPermission;
};

namespace destinations {

// Every destination in its order.
const std::array<Destination, kDestinationCount>& all();

const DestinationInfo& info(Destination destination);

// "sell", "salesReport", ...
QString name(Destination destination);
// The destination named exactly (case-sensitive), or none.
std::optional<Destination> fromName(const QString& name);

// The destinations whose inRail is set, in order: the default rail and the
// fallback of every stored rail list.
const QList<Destination>& railItems();
// Every destination but settings, in order: what the rail editor may offer.
const QList<Destination>& railCandidates();

// The permission needed to open the destination, or none. Whether the user may
// open a destination is decided by this and the permission test alone.
std::optional<Permission> requiredPermission(Destination destination);

}  // namespace destinations

}  // namespace velora
