/*
 * Connects the movement repository to the session's database and offers its two live queries and a
 * one-off receipt load to listeners. The queries watch the repository provider, which in turn
 * watches the database provider, so a swapped database rebuilds the chain from the bottom up.
 */
#include "data/inventory/movement_providers.h"

#include "core/providers/from_watched_query.h"
#include "core/session/session_providers.h"
#include "data/documents/receipt_print_providers.h"

namespace velora {

const Provider<std::shared_ptr<MovementRepository>> movementRepositoryProvider{
    QStringLiteral("movementRepositoryProvider"),
    [](Ref& ref) { return std::make_shared<MovementRepository>(ref.watch(databaseProvider)); }};

const StreamProvider<QMap<QString, MovementListEntry>> movementNetByProductProvider{
    QStringLiteral("movementNetByProductProvider"), fromWatchedQuery([](Ref& ref) {
        // Watched rather than read once, so a rebuilt repository brings a new query on its own
        // database.
        return ref.watch(movementRepositoryProvider)->watchNetByProduct();
    }),
    Lifetime::AutoDispose};

const StreamProviderFamily<ProductLedger, QString> productLedgerProvider{
    QStringLiteral("productLedgerProvider"),
    fromWatchedQuery([](Ref& ref, const QString& productId) {
        // The product id is the family key, which gives each product a query of its own.
        return ref.watch(movementRepositoryProvider)->watchLedger(productId);
    })};

const FutureProviderFamily<std::optional<ReceiptData>, QString> movementInvoiceProvider{
    QStringLiteral("movementInvoiceProvider"),
    [](Ref ref, const QString& invoiceId) -> QCoro::Task<std::optional<ReceiptData>> {
        // Copies, before the first suspension: the key and the repository
        // must outlive the load even when the database is swapped meanwhile.
        const QString id = invoiceId;
        const ReceiptPrintRepository repository = ref.watch(receiptPrintRepositoryProvider);
        auto load = repository.load(id, false);
        std::optional<ReceiptData> receipt = co_await std::move(load);
        co_return receipt;
    }};

}  // namespace velora
