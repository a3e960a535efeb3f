/*
 * Supplies what the handling of unsealed past days needs to know: whether this device seals by
 * itself, whether the server was reached, which days are outstanding and what became of a given
 * date. Simple switches follow watched queries. Answers that take several statements are read
 * again whenever the named tables change. The list of unswept days joins the outstanding plan with
 * each day's last drawer closer and the automatic switch. Nothing here seals a day; the one action
 * offered is a catch-up pull from the server.
 */
#include "data/shifts/day_sweep_providers.h"

#include "core/providers/async_helpers.h"
#include "core/providers/from_watched_query.h"
#include "core/session/session_providers.h"
#include "core/sync/sync_providers.h"
#include "data/session/reread_on_changes.h"
#include "data/shifts/day_close_providers.h"

namespace velora {

namespace {

// True only once a pull reports synced. An incomplete pull leads to another, and any other status
// ends the attempt at once: incomplete, incomplete, synced gives true after three pulls, while
// five incomplete ones give false.
QCoro::Task<bool> daySweepCatchUp(std::shared_ptr<sync::PullScheduler> scheduler) {
    // At most five pulls: a backend that keeps saying "more" is not caught up.
    for (int pulls = 0; pulls < 5; ++pulls) {
        auto pull = scheduler->pullNow();
        const sync::PullReport report = co_await std::move(pull);
        if (report.status == sync::PullStatus::synced)
            co_return true;
        if (report.status != sync::PullStatus::incomplete)
            co_return false;
    }
    co_return false;
}

// The live closure is looked for first, so a date sealed again after a reopen shows its report.
// Only without one does wasReopened separate a voided seal from a date that was never sealed.
QCoro::Task<PastReport> daySweepPastReport(std::shared_ptr<DayClosureRepository> repository,
                                           QString date) {
    auto frozen = repository->frozenReport(date);
    std::optional<ZReport> report = co_await std::move(frozen);
    if (report)
        co_return PastReport(PastReportSealed{std::move(*report)});
    auto reopened = repository->wasReopened(date);
    const bool wasReopened = co_await std::move(reopened);
    if (wasReopened)
        co_return PastReport(PastReportVoid{});
    co_return PastReport(PastReportMissing{});
}

}  // namespace

const StreamProvider<bool> autoCloseTerminalProvider{
    QStringLiteral("autoCloseTerminalProvider"), fromWatchedQuery([](Ref& ref) {
        return ref.watch(dayClosureRepositoryProvider)->watchAutoClose();
    })};

const Provider<bool> sweepOnlineProvider{QStringLiteral("sweepOnlineProvider"), [](Ref& ref) {
                                             return ref.watch(syncStateProvider).reachedServer;
                                         }};

const Provider<ServerCatchUp> serverCatchUpProvider{
    QStringLiteral("serverCatchUpProvider"), [](Ref& ref) -> ServerCatchUp {
        auto scheduler = ref.watch(pullSchedulerProvider);
        // The scheduler is captured and passed on by value, so a catch-up still running keeps it
        // alive even after this provider has been rebuilt.
        return [scheduler] { return daySweepCatchUp(scheduler); };
    }};

const StreamProvider<PastDaysPlan> pastDaysProvider{
    QStringLiteral("pastDaysProvider"),
    [](Ref& ref, Emitter<PastDaysPlan> out) {
        const auto context = ref.watch(settlementContextProvider);
        if (!context) {
            // Without a settlement context an empty plan is sent, so that listeners get a value
            // instead of waiting for one.
            out(PastDaysPlan{});
            return;
        }
        auto repository = ref.watch(dayClosureRepositoryProvider);
        const QString before = context->businessDate;
        // Opening or ending a shift can block or free a day, and a seal or reopen changes which
        // days are outstanding; hence these two tables.
        rereadOnChanges<PastDaysPlan>(
            ref, out, ref.watch(databaseProvider),
            {QStringLiteral("shifts"), QStringLiteral("day_closures")},
            [repository, before] { return repository->outstandingDays(before); });
    },
    Lifetime::AutoDispose};

const StreamProvider<bool> sealsTodayHereProvider{
    QStringLiteral("sealsTodayHereProvider"), fromWatchedQuery([](Ref& ref) {
        return ref.watch(dayClosureRepositoryProvider)->watchSealsTodayHere();
    })};

const StreamProviderFamily<PastReport, QString> pastReportProvider{
    QStringLiteral("pastReportProvider"),
    [](Ref& ref, Emitter<PastReport> out, const QString& date) {
        auto repository = ref.watch(dayClosureRepositoryProvider);
        rereadOnChanges<PastReport>(
            ref, out, ref.watch(databaseProvider), {QStringLiteral("day_closures")},
            [repository, date] { return daySweepPastReport(repository, date); });
    }};

// Lists the sealable days that automatic sealing on this device will not take. With it on at
// terminal A, a day last handed over at A is skipped and one from B is listed; with it off, both
// are listed and only A's has isHere set. Blocked days do not appear.
const FutureProvider<QList<UnsweptDay>> unsweptDaysProvider{
    QStringLiteral("unsweptDaysProvider"),
    [](Ref ref) -> QCoro::Task<QList<UnsweptDay>> {
        // Until the switch has delivered a value it counts as off, so this terminal's own days are
        // listed meanwhile.
        const bool automatic = currentOrNone(ref.watch(autoCloseTerminalProvider)).value_or(false);
        const auto context = ref.watch(settlementContextProvider);
        auto repository = ref.watch(dayClosureRepositoryProvider);
        QList<UnsweptDay> days;
        if (!context)
            co_return days;
        const SettlementContext here = *context;
        auto outstanding = repository->outstandingDays(here.businessDate);
        const PastDaysPlan plan = co_await std::move(outstanding);
        for (const QString& date : plan.sealable) {
            auto closer = repository->lastDrawerCloser(date);
            const std::optional<LastDrawerCloser> last = co_await std::move(closer);
            // Without a closed shift to name, there is no terminal to attribute the day to, so it
            // is passed over.
            if (!last)
                continue;
            const bool isHere = last->terminalCode == here.terminalCode;
            if (isHere && automatic)
                continue;
            days.append(UnsweptDay{date, last->terminalCode, isHere});
        }
        co_return days;
    },
    Lifetime::AutoDispose};

const StreamProvider<QList<ClosureMismatch>> closureMismatchesProvider{
    QStringLiteral("closureMismatchesProvider"), [](Ref& ref, Emitter<QList<ClosureMismatch>> out) {
        auto repository = ref.watch(dayClosureRepositoryProvider);
        rereadOnChanges<QList<ClosureMismatch>>(
            ref, out, ref.watch(databaseProvider), {QStringLiteral("day_closures")},
            [repository] { return repository->closureMismatches(); });
    }};

}  // namespace velora
