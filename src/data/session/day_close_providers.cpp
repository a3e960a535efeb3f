/*
 * Works out which business date a day close applies to and runs two live queries on it: the
 * drawers still open, and whether this terminal's shift traded later. The date comes from today's
 * date, the open shift and whether the shift's own day is sealed. Both queries watch that date, so
 * they start again for the new day when it moves.
 */
#include "data/session/day_close_providers.h"

#include "core/providers/async_helpers.h"
#include "core/providers/from_watched_query.h"
#include "core/session/session_providers.h"

namespace velora {

const Provider<std::shared_ptr<DayClosureRepository>> dayClosureRepositoryProvider{
    QStringLiteral("dayClosureRepositoryProvider"), [](Ref& ref) {
        return std::make_shared<DayClosureRepository>(ref.watch(databaseProvider),
                                                      *ref.watch(clockProvider));
    }};

const Provider<QString> eodDateProvider{
    QStringLiteral("eodDateProvider"), [](Ref& ref) -> QString {
        const QString today = ref.watch(businessDateProvider);
        const auto shift = currentOrNone(ref.watch(openShiftProvider));
        // The dates are compared as text, so they need a form that sorts by day: a shift of
        // 2024-03-09 on 2024-03-10 passes on to the seal check, while one dated today or later
        // gives today.
        if (!shift || shift->businessDate.isEmpty() || !(shift->businessDate < today))
            return today;
        const auto sealed = ref.watch(dayClosedProvider(shift->businessDate));
        // A seal that is still being read has no value, so the shift's date stands until the
        // answer is known to be sealed.
        if (sealed.hasValue() && sealed.value())
            return today;
        return shift->businessDate;
    }};

const StreamProvider<QList<OpenTerminal>> openDrawersTodayProvider{
    QStringLiteral("openDrawersTodayProvider"), fromWatchedQuery([](Ref& ref) {
        auto repository = ref.watch(dayClosureRepositoryProvider);
        return repository->watchOpenDrawers(ref.watch(eodDateProvider));
    })};

const StreamProvider<bool> drawerTradedSinceProvider{
    QStringLiteral("drawerTradedSinceProvider"), [](Ref& ref, Emitter<bool> out) {
        auto repository = ref.watch(dayClosureRepositoryProvider);
        const QString today = ref.watch(businessDateProvider);
        const QString day = ref.watch(eodDateProvider);
        const auto shift = currentOrNone(ref.watch(openShiftProvider));
        // Answers without a query, so that readers get a value instead of staying in loading.
        if (!shift || day == today) {
            out(false);
            return;
        }
        const QString shiftId = shift->id;
        auto watchTraded = fromWatchedQuery([repository, shiftId, day](Ref&) {
            return repository->watchTradedSince(shiftId, day);
        });
        watchTraded(ref, out);
    }};

}  // namespace velora
