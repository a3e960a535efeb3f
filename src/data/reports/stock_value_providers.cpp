/*
 * Connects the stock value repository to the provider graph, so that pages receive its watched
 * queries as streams. The repository is built from the database and clock providers, and the three
 * streams reach it through its provider, so a new database gives them a new repository. Only the
 * positions depend on a warehouse, and they wait until it is known.
 */
#include "data/reports/stock_value_providers.h"

#include "core/providers/async_helpers.h"
#include "core/providers/from_watched_query.h"
#include "core/session/session_providers.h"

namespace velora {

const Provider<std::shared_ptr<StockValueRepository>> stockValueRepositoryProvider{
    QStringLiteral("stockValueRepositoryProvider"), [](Ref& ref) {
        return std::make_shared<StockValueRepository>(ref.watch(databaseProvider),
                                                      *ref.watch(clockProvider));
    }};

const StreamProvider<QList<StockPosition>> stockPositionsProvider{
    QStringLiteral("stockPositionsProvider"),
    [](Ref& ref, Emitter<QList<StockPosition>> out) {
        auto repository = ref.watch(stockValueRepositoryProvider);
        const auto warehouseValue = ref.watch(activeWarehouseIdProvider);
        // Returns without emitting, so listeners stay in the loading state and do not briefly see
        // an empty stock.
        if (stayLoadingUntilFirst(warehouseValue))
            return;
        const auto warehouseId = currentOrNone(warehouseValue);  // a failed read counts as none
        if (!warehouseId) {
            out(QList<StockPosition>{});
            return;
        }
        // The id is copied into the factory; a change of warehouse runs this body again and starts
        // a query for the new one.
        auto watch = fromWatchedQuery(
            [repository, id = *warehouseId](Ref&) { return repository->watchPositions(id); });
        watch(ref, out);
    },
    Lifetime::AutoDispose};

const StreamProvider<QList<StockFlowMonth>> stockFlowProvider{
    QStringLiteral("stockFlowProvider"),
    fromWatchedQuery([](Ref& ref) { return ref.watch(stockValueRepositoryProvider)->watchFlow(); }),
    Lifetime::AutoDispose};

const StreamProvider<std::int64_t> registeredProductsProvider{
    QStringLiteral("registeredProductsProvider"), fromWatchedQuery([](Ref& ref) {
        return ref.watch(stockValueRepositoryProvider)->watchRegisteredProducts();
    }),
    Lifetime::AutoDispose};

}  // namespace velora
