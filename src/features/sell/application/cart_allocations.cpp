/*
 * Works out which warehouse batches would serve the bill and keeps a live preview of that for the
 * sell screens. allocateCart reads the stock once and allocates line by line, while
 * cartAllocationKey reduces the bill to the parts that can alter the outcome. The stream provider
 * watches that key and the posting gate, waits, reads the bill again and emits the allocations.
 * The below-cost and unit-cost providers then derive their values from the latest emission.
 */
#include "features/sell/application/cart_allocations.h"

#include "core/providers/async_helpers.h"
#include "core/providers/provider_container.h"
#include "core/session/session_providers.h"
#include "core/utils/async.h"
#include "core/utils/clock.h"
#include "data/sale/inventory_providers.h"
#include "data/sale/inventory_repository.h"
#include "domain/sale/fifo_allocator.h"
#include "features/sell/application/cart_providers.h"

#include <QStringList>

namespace velora {

namespace {

// Both kind and product must match: a grant of another kind, or for another product, does not open
// expired stock to this line.
bool cartAllowsExpired(const CartState& cart, const QString& productId) {
    for (const OverrideGrant& grant : cart.overrides) {
        if (grant.kind == OverrideKind::expiredDispense && grant.productId == productId)
            return true;
    }
    return false;
}

// The preview of one run: the read started once the wait is over, its
// result handed to the run's emitter (dropped when the run has ended).
QCoro::Task<> cartPreviewRead(std::shared_ptr<db::ConnectionPool> database,
                              const InventoryRepository* inventory, CartState cart, QDateTime time,
                              QString warehouseId, Emitter<QHash<QString, Allocation>> emitter) {
    // The task is started unawaited, so a failure has no caller to reach. It is caught here and
    // passed on as the stream's error.
    try {
        auto reading = allocateCart(std::move(database), inventory, std::move(cart), time,
                                    std::move(warehouseId));
        CartStock stock = co_await std::move(reading);
        emitter(std::move(stock.allocations));
    } catch (...) {
        emitter.error(std::current_exception());
    }
}

}  // namespace

// The bill, the database handle and the warehouse id are taken by value because the coroutine
// still needs them after its first suspension, when the caller's own may be gone. The inventory is
// a plain pointer and has to outlive the task.
QCoro::Task<CartStock> allocateCart(std::shared_ptr<db::ConnectionPool> database,
                                    const InventoryRepository* inventory, CartState cart,
                                    QDateTime time, QString warehouseId) {
    QStringList productIds;
    for (const CartLine& line : cart.lines)
        productIds.append(line.productId);
    CartStock stock;
    // An empty bill answers with empty stock and never touches the database.
    if (productIds.isEmpty())
        co_return stock;
    auto reading = inventory->availableBatchesOf(*database, productIds, std::move(warehouseId));
    stock.batches = co_await std::move(reading);
    for (const CartLine& line : cart.lines) {
        // Results are keyed by product, so a second line of the same product would replace the
        // first one's allocation. A product without batches gets an empty list and still has an
        // entry.
        stock.allocations.insert(
            line.productId,
            FifoAllocator::allocate(cartAllowsExpired(cart, line.productId),
                                    stock.batches.value(line.productId), line.pieces(), time));
    }
    co_return stock;
}

// Price, discount and customer are left out, so editing them keeps the key equal. Line order is
// part of it: the same lines in another order give another key.
QString cartAllocationKey(const CartState& cart) {
    QStringList parts;
    for (const CartLine& line : cart.lines) {
        parts.append(line.productId + QLatin1Char(':') + QString::number(line.pieces()) +
                     QLatin1Char(':') +
                     (cartAllowsExpired(cart, line.productId) ? QStringLiteral("true")
                                                              : QStringLiteral("false")));
    }
    return parts.join(QLatin1Char('|'));
}

const Provider<QString> cartAllocationKeyProvider{
    QStringLiteral("cartAllocationKeyProvider"),
    [](Ref& ref) { return cartAllocationKey(ref.watch(cartProvider).state()); },
    Lifetime::AutoDispose};

const StreamProvider<QHash<QString, Allocation>> cartAllocationsProvider{
    QStringLiteral("cartAllocationsProvider"),
    [](Ref& ref, Emitter<QHash<QString, Allocation>> emitter) {
        const QString key = ref.watch(cartAllocationKeyProvider);
        if (key.isEmpty()) {
            // An empty result is emitted, not skipped, so that listeners stop showing the
            // allocations of the earlier bill.
            emitter({});
            return;
        }
        const PostingGate gate = ref.watch(postingGateProvider);
        const auto* context = std::get_if<PostingContext>(&gate);
        if (!context) {
            emitter({});
            return;
        }
        // These are read, not watched: only the key and the gate restart the wait.
        Clock* clock = ref.read(clockProvider);
        auto database = ref.read(databaseProvider);
        const InventoryRepository* inventory = ref.read(inventoryRepositoryProvider);
        ProviderContainer* container = &ref.container();
        const QString warehouseId = context->warehouseId;
        // The timer's context is the run's lifetime: a run recomputed or
        // disposed during the wait never reads.
        auto timer = std::make_shared<std::unique_ptr<ClockTimer>>();
        *timer =
            clock->callAfter(kCartPreviewWaitMs, ref.lifetime(),
                             [emitter, clock, database, inventory, container, warehouseId] {
                                 if (!emitter.active())
                                     return;
                                 // The bill is taken when the timer fires, so edits made during
                                 // the wait that left the key alone are included.
                                 CartState cart = container->read(cartProvider).state();
                                 runUnawaited(cartPreviewRead(database, inventory, std::move(cart),
                                                              clock->now(), warehouseId, emitter));
                             });
        // The shared box keeps the timer alive after this function returns, and lets a copyable
        // callback hold a move-only pointer.
        ref.onDispose([timer] {
            if (*timer)
                (*timer)->cancel();
        });
    },
    Lifetime::AutoDispose};

const Provider<QList<OverrideRequest>> belowCostLinesProvider{
    QStringLiteral("belowCostLinesProvider"),
    [](Ref& ref) -> QList<OverrideRequest> {
        // The whole bill is watched here, not its key, because a price or discount edit matters to
        // this comparison without starting a new preview.
        const CartState& cart = ref.watch(cartProvider).state();
        if (cart.isEmpty())
            return {};
        const auto allocations = currentOrNone(ref.watch(cartAllocationsProvider));
        if (!allocations || allocations->isEmpty())
            return {};
        return belowCostRequestsFor(*allocations, cart);
    },
    Lifetime::AutoDispose};

const ProviderFamily<std::optional<std::int64_t>, QString> lineUnitCostProvider{
    QStringLiteral("lineUnitCostProvider"),
    [](Ref& ref, const QString& productId) -> std::optional<std::int64_t> {
        const auto allocations = currentOrNone(ref.watch(cartAllocationsProvider));
        if (!allocations)
            return std::nullopt;
        const auto found = allocations->constFind(productId);
        if (found == allocations->constEnd())
            return std::nullopt;
        const auto cost = weightedUnitCost(found->costIqd(), found->allocatedQty());
        if (!cost)
            return std::nullopt;
        const CartLine* line = ref.watch(cartProvider).state().lineOf(productId);
        // The weighted cost is per piece and is scaled to the line's level: 120 a piece with a
        // unit factor of 10 gives 1200. If the line has already left the bill, the piece cost is
        // returned as it is.
        return *cost * (line ? line->unitFactor() : 1);
    }};

}  // namespace velora
