/*
 * Connects the supplier return repository to the provider container: one provider builds it from
 * the watched database and clock, and the other two read through it. The batch list is fetched
 * once per key after the warehouse has settled, while the list of returns follows a watched query.
 */
#include "data/purchasing/purchase_return_providers.h"

#include "core/providers/from_watched_query.h"
#include "core/session/session_providers.h"

namespace velora {

// The prefix keeps keys with equal text but a different filter apart.
QString ReturnableBatchesKey::toString() const {
    return (expiringOnly ? QStringLiteral("expiring:") : QStringLiteral("all:")) + query;
}

std::size_t qHash(const ReturnableBatchesKey& key, std::size_t seed) {
    return ::qHash(key.query, seed) ^ (key.expiringOnly ? 1u : 0u);
}

const Provider<std::shared_ptr<PurchaseReturnRepository>> purchaseReturnRepositoryProvider{
    QStringLiteral("purchaseReturnRepositoryProvider"), [](Ref& ref) {
        return std::make_shared<PurchaseReturnRepository>(ref.watch(databaseProvider),
                                                          *ref.watch(clockProvider));
    }};

const FutureProviderFamily<QList<ReturnableBatch>, ReturnableBatchesKey> returnableBatchesProvider{
    QStringLiteral("returnableBatchesProvider"),
    [](Ref ref, const ReturnableBatchesKey& key) -> QCoro::Task<QList<ReturnableBatch>> {
        // Copied into the coroutine, because the referenced key might not outlive the suspension
        // below.
        const ReturnableBatchesKey asked = key;
        std::shared_ptr<PurchaseReturnRepository> repository =
            ref.watch(purchaseReturnRepositoryProvider);
        auto warehouseTask = settledWarehouseId(ref);
        const std::optional<QString> warehouse = co_await std::move(warehouseTask);
        // Without a warehouse the answer is an empty list, not an error.
        if (!warehouse)
            co_return QList<ReturnableBatch>{};
        auto read = repository->returnableBatches(asked.expiringOnly, asked.query, *warehouse);
        QList<ReturnableBatch> batches = co_await std::move(read);
        co_return batches;
    }};

const StreamProvider<QList<PurchaseReturnDoc>> purchaseReturnsProvider{
    QStringLiteral("purchaseReturnsProvider"), fromWatchedQuery([](Ref& ref) {
        return ref.watch(purchaseReturnRepositoryProvider)->watchReturns();
    }),
    Lifetime::AutoDispose};

}  // namespace velora
