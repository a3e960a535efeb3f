/*
 * Wires the transfer repository to the database and clock providers and offers its reads to the
 * pages. All three reads watch the repository provider, so a new database gives a new repository
 * and fresh reads. The history is live, while the candidates and the lines are single reads.
 */
#include "data/inventory/transfer_providers.h"

#include "core/providers/from_watched_query.h"
#include "core/session/session_providers.h"

namespace velora {

const Provider<std::shared_ptr<TransferRepository>> transferRepositoryProvider{
    QStringLiteral("transferRepositoryProvider"), [](Ref& ref) {
        return std::make_shared<TransferRepository>(ref.watch(databaseProvider),
                                                    *ref.watch(clockProvider));
    }};

const StreamProvider<QList<TransferDoc>> transfersProvider{
    QStringLiteral("transfersProvider"), fromWatchedQuery([](Ref& ref) {
        return ref.watch(transferRepositoryProvider)->watchTransfers();
    }),
    Lifetime::AutoDispose};

// The key's equality and hash cover both the text and the warehouse, so each pair has its own
// result.
const FutureProviderFamily<QList<TransferLine>, TransferBatchesKey> transferableBatchesProvider{
    QStringLiteral("transferableBatchesProvider"), [](Ref ref, const TransferBatchesKey& key) {
        return ref.watch(transferRepositoryProvider)->available(key.query, key.warehouseId);
    }};

const FutureProviderFamily<QList<TransferLine>, QString> transferLinesProvider{
    QStringLiteral("transferLinesProvider"), [](Ref ref, const QString& transferId) {
        return ref.watch(transferRepositoryProvider)->linesOf(transferId);
    }};

}  // namespace velora
