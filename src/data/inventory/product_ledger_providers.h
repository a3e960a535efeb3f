#pragma once

#include <memory>

#include "core/providers/provider.h"
#include "core/providers/provider_family.h"
#include "core/providers/stream_provider.h"
#include "data/inventory/product_ledger_repository.h"

namespace velora {

// Kept with the container; rebuilt with the database.
extern const Provider<std::shared_ptr<ProductLedgerRepository>> productLedgerRepositoryProvider;
// The live ledger of one product (disposed with its last listener).
extern const StreamProviderFamily<ProductLedger, QString> productLedgerProvider;

}  // namespace velora
