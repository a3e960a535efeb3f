/*
 * Ties the list of cash sessions and the per-date drawer balance to watched queries. Both streams
 * reach their repository through ref.watch, so a replaced repository starts the query again.
 */
#include "data/shifts/sessions_providers.h"

#include "core/providers/from_watched_query.h"
#include "core/session/session_providers.h"
#include "data/shifts/shift_providers.h"

namespace velora {

const Provider<std::shared_ptr<SessionsRepository>> sessionsRepositoryProvider{
    QStringLiteral("sessionsRepositoryProvider"),
    [](Ref& ref) { return std::make_shared<SessionsRepository>(ref.watch(databaseProvider)); }};

const StreamProvider<QList<CashSession>> cashSessionsProvider{
    QStringLiteral("cashSessionsProvider"), fromWatchedQuery([](Ref& ref) {
        return ref.watch(sessionsRepositoryProvider)->watchSessions();
    }),
    Lifetime::AutoDispose};

const StreamProviderFamily<std::int64_t, QString> drawerBalanceOnProvider{
    QStringLiteral("drawerBalanceOnProvider"),
    fromWatchedQuery([](Ref& ref, const QString& businessDate) {
        // Uses the shift repository's own balance query, so a chosen date is counted just as the
        // current one is.
        return ref.watch(shiftRepositoryProvider)->watchDrawerBalance(businessDate);
    })};

}  // namespace velora
