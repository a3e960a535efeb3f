/*
 * Exposes representatives' bonus commitments to screens: a shared repository, the business day,
 * live lists, a per-product read and the worklist counts derived from them. The counts combine the
 * open list with the day, so they are worked out again when either changes, without a query of
 * their own.
 */
#include "data/parties/rep_bonus_providers.h"

#include "core/providers/async_helpers.h"
#include "core/providers/from_watched_query.h"
#include "core/session/session_providers.h"
#include "domain/purchasing/purchase_dates.h"

namespace velora {

const Provider<std::shared_ptr<RepBonusRepository>> repBonusRepositoryProvider{
    QStringLiteral("repBonusRepositoryProvider"), [](Ref& ref) {
        return std::make_shared<RepBonusRepository>(ref.watch(databaseProvider),
                                                    *ref.watch(clockProvider));
    }};

// Parses the session's business date rather than the system clock, so ageing follows the
// pharmacy's working day even when that differs from the calendar.
const Provider<std::optional<QDate>> bonusTodayProvider{
    QStringLiteral("bonusTodayProvider"),
    [](Ref& ref) { return purchase_dates::parseDay(ref.watch(businessDateProvider)); },
    Lifetime::AutoDispose};

const StreamProvider<QList<BonusCommitment>> openBonusCommitmentsProvider{
    QStringLiteral("openBonusCommitmentsProvider"),
    fromWatchedQuery([](Ref& ref) { return ref.watch(repBonusRepositoryProvider)->watchOpen(); }),
    Lifetime::AutoDispose};

const StreamProviderFamily<QList<BonusCommitment>, QString> repBonusCommitmentsProvider{
    QStringLiteral("repBonusCommitmentsProvider"),
    fromWatchedQuery([](Ref& ref, const QString& repId) {
        return ref.watch(repBonusRepositoryProvider)->watchForRep(repId);
    })};

const FutureProviderFamily<QList<BonusCommitment>, QString> openGoodsForProductProvider{
    QStringLiteral("openGoodsForProductProvider"), [](Ref ref, const QString& productId) {
        return ref.watch(repBonusRepositoryProvider)->openGoodsFor(productId);
    }};

const Provider<BonusWorklistCounts> bonusWorklistCountsProvider{
    QStringLiteral("bonusWorklistCountsProvider"),
    [](Ref& ref) {
        // Both values are watched before either is tested. Returning early after the first would
        // leave the second unwatched, and its arrival would not be noticed by that run.
        const auto open = currentOrNone(ref.watch(openBonusCommitmentsProvider));
        const auto today = ref.watch(bonusTodayProvider);
        if (!open || !today)
            return BonusWorklistCounts{};
        return BonusWorklistCounts::from(*open, *today);
    },
    Lifetime::AutoDispose};

}  // namespace velora
