#pragma once

#include "core/providers/future_provider.h"
#include "core/providers/provider.h"
#include "core/providers/provider_family.h"
#include "core/providers/stream_provider.h"
#include "data/purchasing/opening_balance_access_repository.h"
#include "data/purchasing/purchase_lookup_repository.h"
#include "data/purchasing/purchase_repository.h"
#include "domain/purchasing/purchase_records.h"

#include <QHash>
#include <QList>
#include <QString>

#include <cstdint>
#include <memory>

namespace velora {

// The purchase repositories over the open database and the opening-balance
// values the buy screens read, all kept with the container.
extern const Provider<std::shared_ptr<PurchaseRepository>> purchaseRepositoryProvider;
extern const Provider<std::shared_ptr<OpeningBalanceAccessRepository>>
    openingBalanceAccessRepositoryProvider;
// "allow_opening_balance" is set.
extern const StreamProvider<bool> openingBalanceUnlockedProvider;
// "opening_in_progress" is set.
extern const StreamProvider<bool> openingBalanceInProgressProvider;
extern const StreamProvider<bool> hasReceivedDeliveryProvider;
extern const StreamProvider<OpeningProgress> openingProgressProvider;
extern const StreamProvider<QHash<QString, std::int64_t>> openingQtyByProductProvider;
// Whether the purchase screen offers opening-balance mode.
extern const Provider<bool> openingBalanceOfferedProvider;

// The key of one paper document of a supplier.
struct SupplierDocKey {
    QString supplierId;
    QString supplierDocNo;

    QString toString() const { return supplierId + QLatin1Char(':') + supplierDocNo; }
    friend bool operator==(const SupplierDocKey&, const SupplierDocKey&) = default;
};

inline std::size_t qHash(const SupplierDocKey& key, std::size_t seed = 0) {
    return qHashMulti(seed, key.supplierId, key.supplierDocNo);
}

extern const Provider<std::shared_ptr<PurchaseLookupRepository>> purchaseLookupRepositoryProvider;
// Active suppliers with their balances, watched.
extern const StreamProvider<QList<SupplierRow>> suppliersProvider;
// The last cost of one box per product, for the product picker. It lives only
// while a picker holds it, and reads again only after a commit that wrote
// products, batches or purchase lines: a sale never re-runs it.
extern const StreamProvider<QHash<QString, std::int64_t>> lastCostByProductProvider;
// The latest posted deliveries (bonus receipts left out), newest first.
extern const FutureProviderFamily<QList<PastPurchase>, int> pastPurchasesProvider;
// The paid lines of one posted purchase, to clone.
extern const FutureProviderFamily<QList<PurchaseLineRecord>, QString> purchaseLinesToCloneProvider;
extern const FutureProviderFamily<QList<SupplierDocPart>, SupplierDocKey> supplierDocPartsProvider;

}  // namespace velora
