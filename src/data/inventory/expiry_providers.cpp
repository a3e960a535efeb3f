/*
 * Wires the expiry repository into the providers and turns its live list into a stream for the
 * active warehouse. The stream watches both the repository and the warehouse id, then forwards the
 * live list to its emitter.
 */
#include "data/inventory/expiry_providers.h"

#include "core/providers/async_helpers.h"
#include "core/providers/from_watched_query.h"
#include "core/session/session_providers.h"

namespace velora {

const Provider<std::shared_ptr<ExpiryRepository>> expiryRepositoryProvider{
    QStringLiteral("expiryRepositoryProvider"), [](Ref& ref) {
        // The repository shares the database but keeps only a pointer to the clock, which must
        // therefore outlive it.
        return std::make_shared<ExpiryRepository>(ref.watch(databaseProvider),
                                                  *ref.watch(clockProvider));
    }};

const StreamProvider<QList<ExpiringBatch>> expiringBatchesProvider{
    QStringLiteral("expiringBatchesProvider"),
    [](Ref& ref, Emitter<QList<ExpiringBatch>> out) {
        auto repository = ref.watch(expiryRepositoryProvider);
        const auto warehouseValue = ref.watch(activeWarehouseIdProvider);
        // Nothing is emitted on this path, so a warehouse still loading is not mistaken for a
        // terminal without one.
        if (stayLoadingUntilFirst(warehouseValue))
            return;
        const auto warehouseId = currentOrNone(warehouseValue);
        if (!warehouseId) {
            out(QList<ExpiringBatch>{});
            return;
        }
        auto watch = fromWatchedQuery(
            [repository, id = *warehouseId](Ref&) { return repository->watchBatches(id); });
        watch(ref, out);
    },
    Lifetime::AutoDispose};

}  // namespace velora
