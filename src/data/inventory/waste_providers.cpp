/*
 * Puts the waste repository into the provider graph, with a live record list and a batch search
 * keyed by the search text on top of it. The search first awaits the terminal's settled warehouse
 * and only then asks the repository for candidates, so its result depends on both.
 */
#include "data/inventory/waste_providers.h"

#include "core/providers/from_watched_query.h"
#include "core/session/session_providers.h"

#include <utility>

namespace velora {

namespace {

// Both parameters are taken by value: the coroutine suspends while the warehouse settles, and
// references into the caller's frame could dangle by the time it resumes.
QCoro::Task<QList<WasteCandidate>> wasteProvidersCandidates(Ref ref, QString query) {
    auto repository = ref.watch(wasteRepositoryProvider);
    auto warehouseTask = settledWarehouseId(ref);
    const std::optional<QString> warehouseId = co_await std::move(warehouseTask);
    if (!warehouseId)
        co_return QList<WasteCandidate>{};
    auto task = repository->candidates(query, *warehouseId);
    co_return co_await std::move(task);
}

}  // namespace

const Provider<std::shared_ptr<WasteRepository>> wasteRepositoryProvider{
    QStringLiteral("wasteRepositoryProvider"), [](Ref& ref) {
        return std::make_shared<WasteRepository>(ref.watch(databaseProvider),
                                                 *ref.watch(clockProvider));
    }};

const StreamProvider<QList<WasteRecord>> wasteRecordsProvider{
    QStringLiteral("wasteRecordsProvider"),
    fromWatchedQuery([](Ref& ref) { return ref.watch(wasteRepositoryProvider)->watchRecords(); }),
    Lifetime::AutoDispose};

const FutureProviderFamily<QList<WasteCandidate>, QString> wasteCandidatesProvider{
    QStringLiteral("wasteCandidatesProvider"),
    [](Ref ref, const QString& query) { return wasteProvidersCandidates(ref, query); }};

}  // namespace velora
