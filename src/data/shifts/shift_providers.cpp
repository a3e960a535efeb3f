/*
 * Supplies the shift repository and the drawer and shift figures read through it. The figures
 * depend on the current business date or on the open shift, and watching those makes a provider
 * run again when they change.
 */
#include "data/shifts/shift_providers.h"

#include "core/providers/async_helpers.h"
#include "core/providers/from_watched_query.h"
#include "core/session/session_providers.h"

namespace velora {

const Provider<std::shared_ptr<ShiftRepository>> shiftRepositoryProvider{
    QStringLiteral("shiftRepositoryProvider"), [](Ref& ref) {
        return std::make_shared<ShiftRepository>(ref.watch(databaseProvider),
                                                 *ref.watch(clockProvider));
    }};

const StreamProvider<std::int64_t> drawerBalanceProvider{
    QStringLiteral("drawerBalanceProvider"), fromWatchedQuery([](Ref& ref) {
        auto repository = ref.watch(shiftRepositoryProvider);
        return repository->watchDrawerBalance(ref.watch(businessDateProvider));
    }),
    Lifetime::AutoDispose};

const FutureProvider<DrawerOpening> drawerOpeningProvider{
    QStringLiteral("drawerOpeningProvider"),
    [](Ref ref) -> QCoro::Task<DrawerOpening> {
        // Both dependencies are watched before the first suspension, so a change of repository or
        // business date is already tracked while the read is running.
        auto repository = ref.watch(shiftRepositoryProvider);
        const QString businessDate = ref.watch(businessDateProvider);
        auto task = repository->drawerOpening(businessDate);
        const DrawerOpening opening = co_await std::move(task);
        co_return opening;
    },
    Lifetime::AutoDispose};

const StreamProvider<std::optional<ShiftSummary>> openShiftSummaryProvider{
    QStringLiteral("openShiftSummaryProvider"),
    [](Ref& ref, Emitter<std::optional<ShiftSummary>> out) {
        auto repository = ref.watch(shiftRepositoryProvider);
        const auto shiftValue = ref.watch(openShiftProvider);
        if (stayLoadingUntilFirst(shiftValue))
            return;  // run again once the shift is first read
        const auto shift = currentOrNone(shiftValue);
        if (!shift) {
            // An explicit empty value tells readers that no shift is open; returning without it
            // would leave them loading.
            out(std::nullopt);
            return;
        }
        const QString shiftId = shift->id;
        // The inner query watches no provider itself. Moving to another shift comes from the watch
        // on openShiftProvider above, which runs this whole function again with the new id.
        auto watchSummary = fromWatchedQuery(
            [repository, shiftId](Ref&) { return repository->watchSummary(shiftId); });
        watchSummary(ref, out);
    }};

}  // namespace velora
