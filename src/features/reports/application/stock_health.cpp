/*
 * Feeds the stock health score from four live inputs: the active warehouse, its positions, its
 * shortages and its last posted count. The count has its own stream here, which follows the active
 * warehouse. The provider of StockHealth listens to all four, and a change in one re-reads them
 * together and passes them to update, which computes a score once they have all settled. The
 * request to open the health sheet is held in a separate flag.
 */
#include "features/reports/application/stock_health.h"

#include "core/providers/async_helpers.h"
#include "core/providers/from_watched_query.h"
#include "core/session/session_providers.h"
#include "data/inventory/shortage_providers.h"
#include "data/reports/stock_value_providers.h"

#include <QPointer>

namespace velora {

namespace {

// A value alone is not enough, because an AsyncValue can still carry its earlier value while it
// reloads.
template <class T>
bool stockHealthSettled(const AsyncValue<T>& value) {
    return value.hasValue() && !value.isLoading();
}

}  // namespace

const StreamProvider<std::optional<LastStockCount>> lastStockCountProvider{
    QStringLiteral("lastStockCountProvider"),
    [](Ref& ref, Emitter<std::optional<LastStockCount>> out) {
        auto repository = ref.watch(stockValueRepositoryProvider);
        const auto warehouseValue = ref.watch(activeWarehouseIdProvider);
        if (stayLoadingUntilFirst(warehouseValue))
            return;
        const auto warehouseId = currentOrNone(warehouseValue);  // a failed read counts as none
        if (!warehouseId) {
            // An emitted none is a value, so StockHealth::update treats this input as settled
            // instead of waiting for a count.
            out(std::nullopt);
            return;
        }
        auto watch = fromWatchedQuery(
            [repository, id = *warehouseId](Ref&) { return repository->watchLastCount(id); });
        watch(ref, out);
    },
    Lifetime::AutoDispose};

void StockHealth::update(const Inputs& inputs) {
    // Checking all four together keeps a score from mixing one warehouse's positions with
    // another's shortages or count during a switch.
    if (!stockHealthSettled(inputs.warehouse) || !stockHealthSettled(inputs.positions) ||
        !stockHealthSettled(inputs.shortages) || !stockHealthSettled(inputs.lastCount))
        return;
    setState(stock_health::of(inputs.lastCount.value(), inputs.positions.value(),
                              inputs.shortages.value()));
}

// The holder is made once per node and listens to its inputs, so that a new
// value of one of them recomputes the score without losing the last one.
const StateHolderProvider<StockHealth> stockHealthProvider{
    QStringLiteral("stockHealthProvider"),
    [](Ref& ref) {
        auto holder = std::make_unique<StockHealth>();
        // Ownership leaves with the returned unique_ptr, so the listeners keep a pointer that
        // turns null when the holder is destroyed.
        QPointer<StockHealth> health = holder.get();
        // `ref` is a reference parameter, so the listeners, which run after this function returns,
        // need their own copy.
        const Ref run = ref;
        auto recompute = [health, run] {
            if (!health || !run.mounted())
                return;
            health->update({run.read(activeWarehouseIdProvider), run.read(stockPositionsProvider),
                            run.read(shortagesProvider), run.read(lastStockCountProvider)});
        };
        ref.listen(activeWarehouseIdProvider, [recompute](const auto&) { recompute(); });
        ref.listen(stockPositionsProvider, [recompute](const auto&) { recompute(); });
        ref.listen(shortagesProvider, [recompute](const auto&) { recompute(); });
        ref.listen(lastStockCountProvider, [recompute](const auto&) { recompute(); });
        // Scores inputs that are already settled, without waiting for one of them to change.
        recompute();
        return holder;
    },
    Lifetime::AutoDispose};

const StateHolderProvider<OpenStockHealth> openStockHealthProvider{
    QStringLiteral("openStockHealthProvider"),
    [](Ref&) { return std::make_unique<OpenStockHealth>(); }};

}  // namespace velora
