#pragma once

#include "core/providers/future_provider.h"
#include "core/providers/provider.h"
#include "core/providers/provider_family.h"
#include "core/providers/stream_provider.h"
#include "data/purchasing/purchase_return_repository.h"
#include "domain/purchasing/purchase_return_doc.h"
#include "domain/purchasing/returnable_batch.h"

#include <QHash>
#include <QList>
#include <QString>

#include <memory>

namespace velora {

// The supplier return repository over the open database; kept with the
// container and rebuilt with the database.
extern const Provider<std::shared_ptr<PurchaseReturnRepository>> purchaseReturnRepositoryProvider;

// Which returnable batches a return dialog asks for; the dialog trims the text.
struct ReturnableBatchesKey {
    bool expiringOnly = false;
    QString query;

    QString toString() const;
    friend bool operator==(const ReturnableBatchesKey&, const ReturnableBatchesKey&) = default;
};
std::size_t qHash(const ReturnableBatchesKey& key, std::size_t seed = 0);

// The returnable batches of the active warehouse (waits for it to settle;
// empty without one); released with its last listener.
extern const FutureProviderFamily<QList<ReturnableBatch>, ReturnableBatchesKey>
    returnableBatchesProvider;

// The live list of the latest supplier returns; released with its last
// listener.
extern const StreamProvider<QList<PurchaseReturnDoc>> purchaseReturnsProvider;

}  // namespace velora
