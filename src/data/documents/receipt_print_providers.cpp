/*
 * Builds the repository from the database, which it watches, and the clock, which it reads once
 * without watching.
 */
#include "data/documents/receipt_print_providers.h"

#include "core/session/session_providers.h"

namespace velora {

const Provider<ReceiptPrintRepository> receiptPrintRepositoryProvider{
    QStringLiteral("receiptPrintRepositoryProvider"), [](Ref ref) {
        return ReceiptPrintRepository(ref.watch(databaseProvider), *ref.read(clockProvider));
    }};

}  // namespace velora
