/*
 * Connects the recent-movement query to the provider graph: the repository is built from the
 * watched database and clock, and the stream provider watches that repository and the active
 * warehouse before forwarding the query's values to its own emitter.
 */
#include "data/catalogue/materials_providers.h"

#include "core/providers/async_helpers.h"
#include "core/providers/from_watched_query.h"
#include "core/session/session_providers.h"

namespace velora {

const Provider<std::shared_ptr<MaterialsRepository>> materialsRepositoryProvider{
    QStringLiteral("materialsRepositoryProvider"), [](Ref& ref) {
        return std::make_shared<MaterialsRepository>(ref.watch(databaseProvider),
                                                     *ref.watch(clockProvider));
    }};

const StreamProvider<RecentMovement> recentMovementProvider{
    QStringLiteral("recentMovementProvider"),
    [](Ref& ref, Emitter<RecentMovement> out) {
        auto repository = ref.watch(materialsRepositoryProvider);
        const auto warehouse = currentOrNone(ref.watch(activeWarehouseIdProvider));
        if (!warehouse) {
            out(RecentMovement{});
            return;
        }
        const QString warehouseId = *warehouse;
        // The callback captures the repository and id by value, so it holds no reference to this
        // function's locals.
        auto watch = fromWatchedQuery([repository, warehouseId](Ref&) {
            return repository->watchRecentMovement(warehouseId);
        });
        watch(ref, out);
    },
    Lifetime::AutoDispose};

}  // namespace velora
