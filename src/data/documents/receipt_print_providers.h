#pragma once

#include "core/providers/provider.h"
#include "data/documents/receipt_print_repository.h"

namespace velora {

// Posted receipts and vouchers on the open database; made again when the
// database changes.
extern const Provider<ReceiptPrintRepository> receiptPrintRepositoryProvider;

}  // namespace velora
