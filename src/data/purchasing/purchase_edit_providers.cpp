/*
 * Wires the purchase edit repository and its history streams into the provider graph. Dependencies
 * are taken with ref.watch, so a new database or clock leads to a new repository, and the history
 * streams follow it.
 */
#include "data/purchasing/purchase_edit_providers.h"

#include "core/providers/from_watched_query.h"
#include "core/session/session_providers.h"

namespace velora {

const Provider<std::shared_ptr<PurchaseEditRepository>> purchaseEditRepositoryProvider{
    QStringLiteral("purchaseEditRepositoryProvider"), [](Ref& ref) {
        return std::make_shared<PurchaseEditRepository>(ref.watch(databaseProvider),
                                                        *ref.watch(clockProvider));
    }};

const PurchaseEditsFamily purchaseEditsProvider{
    QStringLiteral("purchaseEditsProvider"), fromWatchedQuery([](Ref& ref, const QString& docId) {
        return ref.watch(purchaseEditRepositoryProvider)->watchEdits(docId);
    })};

}  // namespace velora
