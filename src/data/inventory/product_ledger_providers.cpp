/*
 * Binds the ledger repository to the current database and turns its watched query into one stream
 * per product id, so that a replaced database reaches the open ledgers through the repository they
 * watch.
 */
#include "data/inventory/product_ledger_providers.h"

#include "core/providers/from_watched_query.h"
#include "core/session/session_providers.h"

namespace velora {

const Provider<std::shared_ptr<ProductLedgerRepository>> productLedgerRepositoryProvider{
    QStringLiteral("productLedgerRepositoryProvider"), [](Ref& ref) {
        return std::make_shared<ProductLedgerRepository>(ref.watch(databaseProvider));
    }};

const StreamProviderFamily<ProductLedger, QString> productLedgerProvider{
    QStringLiteral("productLedgerProvider"),
    fromWatchedQuery([](Ref& ref, const QString& productId) {
        return ref.watch(productLedgerRepositoryProvider)->watchLedger(productId);
    })};

}  // namespace velora
