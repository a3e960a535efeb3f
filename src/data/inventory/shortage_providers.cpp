#include "data/inventory/shortage_providers.h"

#include "core/providers/async_helpers.h"
#include "core/providers/from_watched_query.h"
#include "core/session/session_providers.h"

namespace velora {

const StreamProvider<QList<ShortageRow>> shortagesProvider{
    QStringLiteral("shortagesProvider"), [](Ref& ref, Emitter<QList<ShortageRow>> out) {
        auto database = ref.watch(databaseProvider);
        const auto warehouseValue = ref.watch(activeWarehouseIdProvider);
        if (stayLoadingUntilFirst(warehouseValue))
            return;
        const auto warehouseId = currentOrNone(warehouseValue);
        if (!warehouseId) {
            out(QList<ShortageRow>{});
            return;
        }
        auto watch = fromWatchedQuery([database, id = *warehouseId](Ref&) {
            return ShortageRepository(database).watchShortages(id);
        });
        watch(ref, out);
    }};

}  // namespace velora
