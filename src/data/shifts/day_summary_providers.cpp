/*
 * Binds the day summary's reads to the provider graph. One repository is shared by the other three
 * providers: the family reads a date's summary once, while the two streams stay on watched queries
 * over the closures. As they all watch that repository, a changed database or clock reaches them
 * through it.
 */
#include "data/shifts/day_summary_providers.h"

#include "core/providers/from_watched_query.h"
#include "core/session/session_providers.h"

namespace velora {

const Provider<std::shared_ptr<DaySummaryRepository>> daySummaryRepositoryProvider{
    QStringLiteral("daySummaryRepositoryProvider"),
    [](Ref& ref) {
        return std::make_shared<DaySummaryRepository>(ref.watch(databaseProvider),
                                                      *ref.watch(clockProvider));
    },
    Lifetime::AutoDispose};

const FutureProviderFamily<std::optional<DaySummary>, QString> daySummaryProvider{
    QStringLiteral("daySummaryProvider"),
    [](Ref ref, const QString& businessDate) -> QCoro::Task<std::optional<DaySummary>> {
        // A coroutine keeps a reference parameter as a reference, so the date is copied before the
        // first suspension, after which the caller's string may be gone.
        const QString date = businessDate;
        std::shared_ptr<DaySummaryRepository> repository = ref.watch(daySummaryRepositoryProvider);
        auto warehouseTask = settledWarehouseId(ref);
        const std::optional<QString> warehouse = co_await std::move(warehouseTask);
        auto load = repository->load(date, warehouse);
        std::optional<DaySummary> summary = co_await std::move(load);
        co_return summary;
    }};

const StreamProvider<std::optional<QString>> latestSealedDayProvider{
    QStringLiteral("latestSealedDayProvider"), fromWatchedQuery([](Ref& ref) {
        return ref.watch(daySummaryRepositoryProvider)->watchLatestSealedDay();
    }),
    Lifetime::AutoDispose};

const StreamProvider<std::optional<RecentSealedDay>> recentSealedDayProvider{
    QStringLiteral("recentSealedDayProvider"), fromWatchedQuery([](Ref& ref) {
        // A new business date rebuilds the query with a new lower bound: on 2024-03-01 it is
        // 2024-02-29.
        const QString yesterday =
            DaySummaryRepository::daysBefore(ref.watch(businessDateProvider), 1);
        return ref.watch(daySummaryRepositoryProvider)->watchRecentSealedDay(yesterday);
    }),
    Lifetime::AutoDispose};

}  // namespace velora
