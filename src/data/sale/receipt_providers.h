#pragma once

#include "core/providers/provider.h"
#include "data/sale/receipt_ledger_repository.h"
#include "data/sale/returns_repository.h"

#include <memory>

namespace velora {

// Posts customer returns; kept for the life of the database.
extern const Provider<std::shared_ptr<ReturnsRepository>> returnsRepositoryProvider;
// The receipts ledger's live queries.
extern const Provider<std::shared_ptr<ReceiptLedgerRepository>> receiptLedgerRepositoryProvider;

}  // namespace velora
