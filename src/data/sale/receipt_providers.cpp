/*
 * Builds the shared repositories for customer returns and for the receipts ledger from the watched
 * database. The returns repository keeps only a pointer to the clock passed here, so that clock
 * must outlive it.
 */
#include "data/sale/receipt_providers.h"

#include "core/session/root_providers.h"

namespace velora {

const Provider<std::shared_ptr<ReturnsRepository>> returnsRepositoryProvider{
    QStringLiteral("returnsRepositoryProvider"), [](Ref& ref) {
        return std::make_shared<ReturnsRepository>(ref.watch(databaseProvider),
                                                   *ref.watch(clockProvider));
    }};

const Provider<std::shared_ptr<ReceiptLedgerRepository>> receiptLedgerRepositoryProvider{
    QStringLiteral("receiptLedgerRepositoryProvider"), [](Ref& ref) {
        return std::make_shared<ReceiptLedgerRepository>(ref.watch(databaseProvider));
    }};

}  // namespace velora
