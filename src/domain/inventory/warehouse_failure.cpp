/*
 * Builds the two kinds of error a warehouse write can raise: refusals worded for the user, and an
 * argument error that names the offending field.
 */
#include "domain/inventory/warehouse_failure.h"

#include "domain/sale/sale_failure.h"
#include "domain/staff/permission.h"

#include <utility>

namespace velora {

WarehouseFailure::WarehouseFailure(QString message)
    : std::runtime_error(QStringLiteral("WarehouseFailure: %1").arg(message).toStdString()),
      m_message(std::move(message)) {}

WarehouseFailure WarehouseFailure::notPermitted() {
    // Only the sentence is borrowed from SaleFailure; it is wrapped again so that handlers of
    // WarehouseFailure catch it.
    return WarehouseFailure(
        SaleFailure::notPermitted(permissions::label(Permission::manageWarehouses)).message());
}

WarehouseFailure WarehouseFailure::warehouseGone() {
    return WarehouseFailure(QStringLiteral("لم يعد هذا المخزن موجوداً"));
}

// The base reads the name before m_name takes it by move; what() becomes "isCooled: a cold room
// must be cooled…" for the case below.
WarehouseArgumentError::WarehouseArgumentError(QString name, const QString& message)
    : std::invalid_argument((name + QStringLiteral(": ") + message).toStdString()),
      m_name(std::move(name)),
      m_message(message) {}

WarehouseArgumentError WarehouseArgumentError::coldRoomNotCooled() {
    return WarehouseArgumentError(
        QStringLiteral("isCooled"),
        QStringLiteral("a cold room must be cooled — warehouse_cold_is_cooled (0002)"));
}

}  // namespace velora
