/*
 * Supplies the shortage repository and a live shortage list that follows the active warehouse. The
 * list emits nothing while the warehouse is still loading, one empty list when there is none, and
 * otherwise whatever the repository's watched query yields for that warehouse.
 */
#include "data/inventory/shortage_providers.h"

#include "core/providers/async_helpers.h"
#include "core/providers/from_watched_query.h"
#include "core/session/session_providers.h"

namespace velora {

const Provider<std::shared_ptr<ShortageRepository>> shortageRepositoryProvider{
    QStringLiteral("shortageRepositoryProvider"),
    [](Ref& ref) { return std::make_shared<ShortageRepository>(ref.watch(databaseProvider)); }};

const StreamProvider<QList<ShortageRow>> shortagesProvider{
    QStringLiteral("shortagesProvider"),
    [](Ref& ref, Emitter<QList<ShortageRow>> out) {
        auto repository = ref.watch(shortageRepositoryProvider);
        const auto warehouseValue = ref.watch(activeWarehouseIdProvider);
        if (stayLoadingUntilFirst(warehouseValue))
            return;
        const auto warehouseId = currentOrNone(warehouseValue);
        if (!warehouseId) {
            out(QList<ShortageRow>{});
            return;
        }
        // The query factory holds its own copies of the repository pointer and the id, so it does
        // not refer to this call's locals.
        auto watch = fromWatchedQuery(
            [repository, id = *warehouseId](Ref&) { return repository->watchShortages(id); });
        watch(ref, out);
    },
    Lifetime::AutoDispose};

}  // namespace velora
