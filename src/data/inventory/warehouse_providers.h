#pragma once

#include "core/providers/provider.h"
#include "core/providers/provider_family.h"
#include "core/providers/stream_provider.h"
#include "data/inventory/warehouse_repository.h"

#include <QList>
#include <QString>

#include <memory>

namespace velora {

// Kept with the container; rebuilt with the database.
extern const Provider<std::shared_ptr<WarehouseRepository>> warehouseRepositoryProvider;
// The live summaries of the active warehouses, which the warehouses and
// transfers pages list (disposed with its last listener).
extern const StreamProvider<QList<WarehouseSummary>> warehouseSummariesProvider;
// The live largest batches of one warehouse (disposed with its last listener).
extern const StreamProviderFamily<WarehouseBatchPage, QString> warehouseBatchesProvider;
// The live latest movements of one warehouse (disposed with its last listener).
extern const StreamProviderFamily<QList<WarehouseMovement>, QString> warehouseMovementsProvider;

}  // namespace velora
