/*
 * Supplies the stocktake repository and three reads over it: the live list of sessions, the live
 * open session of the active warehouse, and the count lines for a key. The session list takes no
 * warehouse; the other two need one and give an empty result without it.
 */
#include "data/inventory/stocktake_providers.h"

#include "core/providers/async_helpers.h"
#include "core/providers/from_watched_query.h"
#include "core/session/session_providers.h"

namespace velora {

namespace {

// Takes ref and key by value because a coroutine's frame keeps copies across co_await, while a
// reference could outlive what it points to.
QCoro::Task<QList<StocktakeLine>> stocktakeProvidersLines(Ref ref, StocktakeLinesKey key) {
    auto repository = ref.watch(stocktakeRepositoryProvider);
    auto warehouseTask = settledWarehouseId(ref);
    const std::optional<QString> warehouseId = co_await std::move(warehouseTask);
    if (!warehouseId)
        co_return QList<StocktakeLine>{};
    auto task = repository->lines(key.categoryId, key.countId, key.query, *warehouseId);
    co_return co_await std::move(task);
}

}  // namespace

const Provider<std::shared_ptr<StocktakeRepository>> stocktakeRepositoryProvider{
    QStringLiteral("stocktakeRepositoryProvider"), [](Ref& ref) {
        // Watches both the database and the clock, so a change of either rebuilds the repository.
        return std::make_shared<StocktakeRepository>(ref.watch(databaseProvider),
                                                     *ref.watch(clockProvider));
    }};

const StreamProvider<QList<StocktakeSession>> stocktakeSessionsProvider{
    QStringLiteral("stocktakeSessionsProvider"), fromWatchedQuery([](Ref& ref) {
        return ref.watch(stocktakeRepositoryProvider)->watchSessions();
    }),
    Lifetime::AutoDispose};

const StreamProvider<std::optional<StocktakeSession>> openStocktakeProvider{
    QStringLiteral("openStocktakeProvider"),
    [](Ref& ref, Emitter<std::optional<StocktakeSession>> out) {
        auto repository = ref.watch(stocktakeRepositoryProvider);
        const auto warehouseValue = ref.watch(activeWarehouseIdProvider);
        // Nothing is emitted yet, so a listener can tell a warehouse still loading from the empty
        // value sent below when there is none.
        if (stayLoadingUntilFirst(warehouseValue))
            return;
        const auto warehouseId = currentOrNone(warehouseValue);
        if (!warehouseId) {
            out(std::optional<StocktakeSession>{});
            return;
        }
        auto watch = fromWatchedQuery(
            [repository, id = *warehouseId](Ref&) { return repository->watchOpenSession(id); });
        // Hands this provider's own emitter to the query stream, whose results then become this
        // provider's values.
        watch(ref, out);
    },
    Lifetime::AutoDispose};

// A future gives one result per run, so unlike the streams above it does not follow later commits
// by itself.
const FutureProviderFamily<QList<StocktakeLine>, StocktakeLinesKey> stocktakeLinesProvider{
    QStringLiteral("stocktakeLinesProvider"),
    [](Ref ref, const StocktakeLinesKey& key) { return stocktakeProvidersLines(ref, key); }};

}  // namespace velora
