/*
 * Builds the shared repositories for posting sales and for parked bills from the watched database
 * and clock. The sales repository also takes the inventory repository, through which a posting
 * allocates stock, so a sale depends on all three providers.
 */
#include "data/sale/sale_providers.h"

#include "core/session/root_providers.h"

namespace velora {

const Provider<std::shared_ptr<SalesRepository>> salesRepositoryProvider{
    QStringLiteral("salesRepositoryProvider"), [](Ref& ref) {
        return std::make_shared<SalesRepository>(ref.watch(databaseProvider),
                                                 *ref.watch(inventoryRepositoryProvider),
                                                 *ref.watch(clockProvider));
    }};

const Provider<std::shared_ptr<ParkedBillsRepository>> parkedBillsRepositoryProvider{
    QStringLiteral("parkedBillsRepositoryProvider"), [](Ref& ref) {
        return std::make_shared<ParkedBillsRepository>(ref.watch(databaseProvider),
                                                       *ref.watch(clockProvider));
    }};

}  // namespace velora
