#include "data/purchasing/purchasing_providers.h"

#include "core/providers/async_helpers.h"
#include "core/providers/from_watched_query.h"
#include "core/session/permission_providers.h"
#include "core/session/session_providers.h"
#include "domain/purchasing/opening_balance.h"

namespace velora {

const Provider<std::shared_ptr<PurchaseRepository>> purchaseRepositoryProvider{
    QStringLiteral("purchaseRepositoryProvider"), [](Ref& ref) {
        return std::make_shared<PurchaseRepository>(ref.watch(databaseProvider),
                                                    *ref.watch(clockProvider));
    }};

const Provider<std::shared_ptr<OpeningBalanceAccessRepository>>
    openingBalanceAccessRepositoryProvider{
        QStringLiteral("openingBalanceAccessRepositoryProvider"), [](Ref& ref) {
            return std::make_shared<OpeningBalanceAccessRepository>(ref.watch(databaseProvider),
                                                                    *ref.watch(clockProvider));
        }};

const StreamProvider<bool> openingBalanceUnlockedProvider{
    QStringLiteral("openingBalanceUnlockedProvider"), fromWatchedQuery([](Ref& ref) {
        return ref.watch(openingBalanceAccessRepositoryProvider)->watch();
    })};

const StreamProvider<bool> openingBalanceInProgressProvider{
    QStringLiteral("openingBalanceInProgressProvider"), fromWatchedQuery([](Ref& ref) {
        return ref.watch(openingBalanceAccessRepositoryProvider)->watchInProgress();
    })};

const StreamProvider<bool> hasReceivedDeliveryProvider{
    QStringLiteral("hasReceivedDeliveryProvider"), fromWatchedQuery([](Ref& ref) {
        return ref.watch(purchaseRepositoryProvider)->watchHasReceivedDelivery();
    })};

const StreamProvider<OpeningProgress> openingProgressProvider{
    QStringLiteral("openingProgressProvider"), fromWatchedQuery([](Ref& ref) {
        return ref.watch(purchaseRepositoryProvider)->watchOpeningProgress();
    })};

const StreamProvider<QHash<QString, std::int64_t>> openingQtyByProductProvider{
    QStringLiteral("openingQtyByProductProvider"), fromWatchedQuery([](Ref& ref) {
        return ref.watch(purchaseRepositoryProvider)->watchOpeningQtyByProduct();
    })};

const Provider<bool> openingBalanceOfferedProvider{
    QStringLiteral("openingBalanceOfferedProvider"), [](Ref& ref) {
        const bool can = ref.watch(canProvider(Permission::manageSettings));
        if (!can)
            return false;
        return openingBalanceOffered(can,
                                     currentOrNone(ref.watch(openingBalanceInProgressProvider)),
                                     currentOrNone(ref.watch(hasReceivedDeliveryProvider)),
                                     currentOrNone(ref.watch(openingBalanceUnlockedProvider)));
    }};

}  // namespace velora
