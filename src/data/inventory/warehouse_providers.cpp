/*
 * Wires the warehouse queries into the provider graph: one provider builds the repository from the
 * watched database and clock, and three stream providers turn its watched queries into live lists.
 * Because each stream watches the repository provider, a rebuilt repository also renews the
 * streams.
 */
#include "data/inventory/warehouse_providers.h"

#include "core/providers/from_watched_query.h"
#include "core/session/session_providers.h"

namespace velora {

const Provider<std::shared_ptr<WarehouseRepository>> warehouseRepositoryProvider{
    QStringLiteral("warehouseRepositoryProvider"), [](Ref& ref) {
        // The repository keeps the clock's address, not a copy, so the clock has to outlive it.
        return std::make_shared<WarehouseRepository>(ref.watch(databaseProvider),
                                                     *ref.watch(clockProvider));
    }};

const StreamProvider<QList<WarehouseSummary>> warehouseSummariesProvider{
    QStringLiteral("warehouseSummariesProvider"), fromWatchedQuery([](Ref& ref) {
        return ref.watch(warehouseRepositoryProvider)->watchSummaries();
    }),
    Lifetime::AutoDispose};

// Keyed by warehouse id, so two warehouses open at once have separate streams.
const StreamProviderFamily<WarehouseBatchPage, QString> warehouseBatchesProvider{
    QStringLiteral("warehouseBatchesProvider"),
    fromWatchedQuery([](Ref& ref, const QString& warehouseId) {
        return ref.watch(warehouseRepositoryProvider)->watchLargestBatches(warehouseId);
    })};

const StreamProviderFamily<QList<WarehouseMovement>, QString> warehouseMovementsProvider{
    QStringLiteral("warehouseMovementsProvider"),
    fromWatchedQuery([](Ref& ref, const QString& warehouseId) {
        return ref.watch(warehouseRepositoryProvider)->watchLatestMovements(warehouseId);
    })};

}  // namespace velora
