#pragma once

#include "core/providers/future_provider.h"
#include "core/providers/provider.h"
#include "core/providers/provider_family.h"
#include "core/providers/stream_provider.h"
#include "data/inventory/transfer_repository.h"

#include <QHashFunctions>
#include <QList>
#include <QString>

#include <memory>

namespace velora {

// The batches a transfer can take: the search text (trimmed by the page) and
// the source warehouse.
struct TransferBatchesKey {
    QString query;
    QString warehouseId;

    friend bool operator==(const TransferBatchesKey&, const TransferBatchesKey&) = default;
};

inline std::size_t qHash(const TransferBatchesKey& key, std::size_t seed = 0) {
    return qHashMulti(seed, key.query, key.warehouseId);
}

// Kept with the container; rebuilt with the database.
extern const Provider<std::shared_ptr<TransferRepository>> transferRepositoryProvider;
// The live history of transfers (disposed with its last listener).
extern const StreamProvider<QList<TransferDoc>> transfersProvider;
// The candidate batches of one search in one warehouse, read once.
extern const FutureProviderFamily<QList<TransferLine>, TransferBatchesKey>
    transferableBatchesProvider;
// The lines of one transfer, read once.
extern const FutureProviderFamily<QList<TransferLine>, QString> transferLinesProvider;

}  // namespace velora
