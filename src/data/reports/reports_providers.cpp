/*
 * Connects the report queries to the provider graph, so that screens receive values that follow
 * the database. Each time-bounded value first obtains its fixed instant, subtracts its span where
 * it has one, and passes the result to the shared repository, whose watched query then feeds the
 * stream. Product profits also depend on the active warehouse and so handle the loading and
 * no-warehouse states themselves.
 */
#include "data/reports/reports_providers.h"

#include "core/providers/async_helpers.h"
#include "core/providers/from_watched_query.h"
#include "core/session/session_providers.h"

#include <QDateTime>

#include <cstdint>

namespace velora {

namespace {

// Days are counted as fixed spans of seconds: 90 days are 7,776,000 seconds, so a value made on
// 2026-03-10 reaches back to 2025-12-10.
constexpr std::int64_t kReportsDaySeconds = 86'400;
constexpr std::int64_t kDailySalesDays = 90;
constexpr std::int64_t kProfitTrendDays = 180;

// The instant a live value was made. Only that value watches it, so its node
// lives exactly as long as the value: a rebuild of the value (a change of
// warehouse) keeps the window, and the next visit after a release takes a
// fresh instant.
const ProviderFamily<QDateTime, QString> reportsProvidersMadeAt{
    QStringLiteral("reportsProvidersMadeAt"),
    [](Ref& ref, const QString&) { return ref.read(clockProvider)->now(); }};

// The owner text is the family key, so each value must pass its own; two values sharing one would
// share an instant and keep it alive for each other.
QDateTime reportsMadeAt(Ref& ref, const QString& owner) {
    return ref.watch(reportsProvidersMadeAt(owner));
}

}  // namespace

const Provider<std::shared_ptr<ReportsRepository>> reportsRepositoryProvider{
    QStringLiteral("reportsRepositoryProvider"),
    [](Ref& ref) { return std::make_shared<ReportsRepository>(ref.watch(databaseProvider)); }};

const StreamProvider<std::vector<DailySales>> dailySalesProvider{
    QStringLiteral("dailySalesProvider"), fromWatchedQuery([](Ref& ref) {
        const QDateTime since = reportsMadeAt(ref, QStringLiteral("dailySalesProvider"))
                                    .addSecs(-kDailySalesDays * kReportsDaySeconds);
        return ref.watch(reportsRepositoryProvider)->watchDailySales(since);
    }),
    Lifetime::AutoDispose};

// Runs the same query as the daily sales but under its own key, so the two windows start and end
// their lives independently.
const StreamProvider<std::vector<DailySales>> profitTrendProvider{
    QStringLiteral("profitTrendProvider"), fromWatchedQuery([](Ref& ref) {
        const QDateTime since = reportsMadeAt(ref, QStringLiteral("profitTrendProvider"))
                                    .addSecs(-kProfitTrendDays * kReportsDaySeconds);
        return ref.watch(reportsRepositoryProvider)->watchDailySales(since);
    }),
    Lifetime::AutoDispose};

const StreamProvider<BusyHours> busyHoursProvider{
    QStringLiteral("busyHoursProvider"), fromWatchedQuery([](Ref& ref) {
        // The unshifted instant is passed on, because the repository derives the start of the
        // window from it and also needs it as the end.
        const QDateTime now = reportsMadeAt(ref, QStringLiteral("busyHoursProvider"));
        return ref.watch(reportsRepositoryProvider)->watchBusyHours(now);
    }),
    Lifetime::AutoDispose};

const StreamProviderFamily<std::vector<ProductProfit>, int> productProfitsProvider{
    QStringLiteral("productProfitsProvider"),
    [](Ref& ref, Emitter<std::vector<ProductProfit>> out, const int& days) {
        // Before anything that may return early, so that the instant lives on.
        const QDateTime madeAt =
            reportsMadeAt(ref, QStringLiteral("productProfitsProvider(%1)").arg(days));
        auto repository = ref.watch(reportsRepositoryProvider);
        const auto warehouseValue = ref.watch(activeWarehouseIdProvider);
        // Returning without emitting leaves the stream loading until the warehouse is first known;
        // the watch above runs this body again when it changes.
        if (stayLoadingUntilFirst(warehouseValue))
            return;
        const auto warehouseId = currentOrNone(warehouseValue);  // a failed read counts as none
        // An empty list is emitted rather than nothing, so listeners leave the loading state.
        if (!warehouseId) {
            out(std::vector<ProductProfit>{});
            return;
        }
        const QDateTime since = madeAt.addSecs(-std::int64_t{days} * kReportsDaySeconds);
        // The query builder captures plain values and a shared repository, so it needs nothing
        // from this call's locals once the body has returned.
        auto watch = fromWatchedQuery([repository, since, id = *warehouseId](Ref&) {
            return repository->watchProductProfits(since, id);
        });
        watch(ref, out);
    }};

// Bounded by a row count instead of a time span, so it needs no fixed instant.
const StreamProvider<std::vector<RecentInvoice>> recentInvoicesProvider{
    QStringLiteral("recentInvoicesProvider"), fromWatchedQuery([](Ref& ref) {
        return ref.watch(reportsRepositoryProvider)->watchRecentInvoices();
    }),
    Lifetime::AutoDispose};

}  // namespace velora
