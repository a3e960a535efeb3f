#pragma once

#include "core/providers/provider.h"
#include "core/providers/stream_provider.h"
#include "data/purchasing/opening_balance_access_repository.h"
#include "data/purchasing/purchase_repository.h"

#include <QHash>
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

}  // namespace velora
