/*
 * Turns the open database, the open shift and the session's permissions into the values a day
 * close works from. One date steers most of it: eodDateProvider picks today or the date of an
 * unsealed earlier shift, and the drawers, the settlement context, the frozen report and the
 * drawer balance follow it together. The live report gets that date through the context and
 * rebuilds itself when a counter of ledger commits moves. Queries stay in the repositories; what
 * is here decides when they run again and what stands in while nothing is known.
 */
#include "data/shifts/day_close_providers.h"

#include "core/providers/async_helpers.h"
#include "core/providers/from_watched_query.h"
#include "core/session/app_session_providers.h"
#include "core/session/permission_providers.h"
#include "core/session/session_providers.h"
#include "core/utils/async.h"
#include "data/session/reread_on_changes.h"
#include "data/shifts/shift_providers.h"

#include <QSet>

#include <functional>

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
        // The dates are compared as text, which orders them by day when they are written year
        // first at a fixed width. An open shift of 2024-03-09 on 2024-03-10 goes on to the seal
        // check below; a shift of today, of a later date or without a date leaves today.
        if (!shift || shift->businessDate.isEmpty() || !(shift->businessDate < today))
            return today;
        const auto sealed = ref.watch(dayClosedProvider(shift->businessDate));
        // Only a known seal moves the close on to today. Without a value the earlier date stands,
        // so an unsealed day is not skipped for lack of an answer.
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
        // With no shift, or with the close on today, the answer is false without a query.
        if (!shift || day == today) {
            out(false);
            return;
        }
        // The id and the date are copied because the query can run after this function has
        // returned. The inner function takes no dependency of its own; the watches above restart
        // the whole stream for another shift or date.
        const QString shiftId = shift->id;
        auto watchTraded = fromWatchedQuery([repository, shiftId, day](Ref&) {
            return repository->watchTradedSince(shiftId, day);
        });
        watchTraded(ref, out);
    }};

const Provider<std::optional<SettlementContext>> eodContextProvider{
    QStringLiteral("eodContextProvider"), [](Ref& ref) -> std::optional<SettlementContext> {
        auto context = ref.watch(settlementContextProvider);
        if (!context)
            return std::nullopt;
        // The context is a local copy, so the new date does not reach settlementContextProvider.
        // Its other fields, such as the terminal code, stay as they were.
        context->businessDate = ref.watch(eodDateProvider);
        return context;
    }};

const Provider<std::optional<DayClosureFailure>> closeDayRefusalProvider{
    QStringLiteral("closeDayRefusalProvider"), [](Ref& ref) -> std::optional<DayClosureFailure> {
        // The person is asked about first, so a refusal for the backend account is given only to
        // someone who may close the day.
        if (!ref.watch(canProvider(Permission::closeDay)))
            return DayClosureFailure::closeNotPermitted();
        if (!ref.watch(sessionAccountCanProvider(Permission::closeDay)))
            return DayClosureFailure::closeSessionAccount();
        return std::nullopt;
    }};

const StreamProvider<std::int64_t> dayLedgerChangesProvider{
    QStringLiteral("dayLedgerChangesProvider"),
    [](Ref& ref, Emitter<std::int64_t> out) {
        auto database = ref.watch(databaseProvider);
        auto count = std::make_shared<std::int64_t>(0);
        static const QSet<QString> ledgers{
            QStringLiteral("invoices"), QStringLiteral("cash_ledger"),
            QStringLiteral("stock_movements"), QStringLiteral("document_overrides")};
        // The connection is tied to the provider's lifetime and ends with it. A change set naming
        // both invoices and cash_ledger raises the counter once, not twice.
        QObject::connect(database.get(), &db::ConnectionPool::tablesChanged, ref.lifetime(),
                         [out, count](const QSet<QString>& changed) {
                             if (changed.intersects(ledgers))
                                 out(++*count);
                         });
        // This starting 0 is the baseline todayReportProvider compares with: 0 followed by 1 is a
        // move, while a first value of 1 would merely be remembered.
        out(0);
    },
    Lifetime::AutoDispose};

const StreamProvider<QMap<QString, QDateTime>> openDrawerLastHeardProvider{
    QStringLiteral("openDrawerLastHeardProvider"),
    [](Ref& ref, Emitter<QMap<QString, QDateTime>> out) {
        const QList<OpenTerminal> drawers =
            currentOrNone(ref.watch(openDrawersTodayProvider)).value_or(QList<OpenTerminal>());
        if (drawers.isEmpty()) {
            out({});
            return;
        }
        QList<QString> ids;
        for (const OpenTerminal& t : drawers)
            ids.append(t.shiftId);
        auto repository = ref.watch(dayClosureRepositoryProvider);
        rereadOnChanges<QMap<QString, QDateTime>>(
            ref, out, ref.watch(databaseProvider),
            {QStringLiteral("cash_ledger"), QStringLiteral("invoices")},
            [repository, ids] { return repository->lastHeardFrom(ids); });
    },
    Lifetime::AutoDispose};

const FutureProvider<std::optional<ZReport>> todayReportProvider{
    QStringLiteral("todayReportProvider"),
    [](Ref ref) -> QCoro::Task<std::optional<ZReport>> {
        const auto context = ref.watch(eodContextProvider);
        const auto profile = currentOrNone(ref.watch(currentProfileProvider));
        if (!context || !profile)
            co_return std::nullopt;
        // Watched for the dependency alone: the value is unused, but a changed list of open
        // drawers rebuilds the report.
        ref.watch(openDrawersTodayProvider);
        // Any later move of the ledger counter rebuilds the report.
        auto seen = std::make_shared<std::optional<std::int64_t>>(
            currentOrNone(ref.read(dayLedgerChangesProvider)));
        // Listened to instead of watched, so that the counter's first value does not rebuild a
        // report just begun. If nothing was seen yet, 0 is stored; the 1 after it differs and
        // invalidates.
        ref.listen(dayLedgerChangesProvider, [ref, seen](const AsyncValue<std::int64_t>& value) {
            const auto now = currentOrNone(value);
            if (!now)
                return;
            const bool moved = seen->has_value() && **seen != *now;
            *seen = now;
            if (moved)
                ref.invalidateSelf();
        });
        auto repository = ref.watch(dayClosureRepositoryProvider);
        auto build = repository->buildReport(context->businessDate, profile->fullName, *context);
        ZReport report = co_await std::move(build);
        co_return std::optional<ZReport>(std::move(report));
    },
    Lifetime::AutoDispose};

const FutureProvider<std::optional<ZReport>> frozenTodayReportProvider{
    QStringLiteral("frozenTodayReportProvider"),
    [](Ref ref) -> QCoro::Task<std::optional<ZReport>> {
        const QString date = ref.watch(eodDateProvider);
        const auto sealed = ref.watch(dayClosedProvider(date));
        // A seal still being read counts as none. Once an earlier shift's date is sealed,
        // eodDateProvider moves to today, and this then asks about today's seal.
        if (!sealed.hasValue() || !sealed.value())
            co_return std::nullopt;
        auto repository = ref.watch(dayClosureRepositoryProvider);
        auto frozen = repository->frozenReport(date);
        std::optional<ZReport> report = co_await std::move(frozen);
        co_return report;
    }};

const StreamProvider<std::int64_t> eodDrawerBalanceProvider{
    QStringLiteral("eodDrawerBalanceProvider"), fromWatchedQuery([](Ref& ref) {
        auto repository = ref.watch(shiftRepositoryProvider);
        return repository->watchDrawerBalance(ref.watch(eodDateProvider));
    }),
    Lifetime::AutoDispose};

const StreamProvider<QList<ClosedDaySummary>> recentClosuresProvider{
    QStringLiteral("recentClosuresProvider"),
    [](Ref& ref, Emitter<QList<ClosedDaySummary>> out) {
        // Independent of the day-close date: the list follows the day_closures table and nothing
        // else of the day.
        auto repository = ref.watch(dayClosureRepositoryProvider);
        rereadOnChanges<QList<ClosedDaySummary>>(
            ref, out, ref.watch(databaseProvider), {QStringLiteral("day_closures")},
            [repository] { return repository->recentClosures(); });
    },
    Lifetime::AutoDispose};

}  // namespace velora
