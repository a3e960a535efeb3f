#pragma once

#include "core/providers/future_provider.h"
#include "core/providers/provider.h"
#include "core/providers/provider_family.h"
#include "core/providers/stream_provider.h"
#include "data/documents/receipt_data.h"
#include "data/inventory/movement_repository.h"

#include <QMap>
#include <QString>

#include <memory>
#include <optional>

namespace velora {

// Kept with the container; rebuilt with the database.
extern const Provider<std::shared_ptr<MovementRepository>> movementRepositoryProvider;
// The live net movement of every product (disposed with its last listener).
extern const StreamProvider<QMap<QString, MovementListEntry>> movementNetByProductProvider;
// The live ledger of one product (disposed with its last listener).
extern const StreamProviderFamily<ProductLedger, QString> productLedgerProvider;
// The posted invoice behind a ledger row, loaded once per invoice id and kept
// while listened to (later changes do not reload it); none when no posted
// invoice has that id.
extern const FutureProviderFamily<std::optional<ReceiptData>, QString> movementInvoiceProvider;

}  // namespace velora
