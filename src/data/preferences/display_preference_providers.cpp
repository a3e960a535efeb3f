/*
 * Wires the sell-mode and tender-pad settings into providers in two steps: a repository built from
 * the database and clock, then a stream over its watched row. Each stream watches its repository
 * provider, so it follows the repository to a new database.
 */
#include "data/preferences/display_preference_providers.h"

#include "core/providers/from_watched_query.h"
#include "core/session/session_providers.h"

namespace velora {

const Provider<SellModeRepository> sellModeRepositoryProvider{
    QStringLiteral("sellModeRepositoryProvider"), [](Ref& ref) {
        // The repository keeps only the clock's address, so the clock must outlive it.
        return SellModeRepository(ref.watch(databaseProvider), *ref.watch(clockProvider));
    }};

const Provider<TenderPadRepository> tenderPadRepositoryProvider{
    QStringLiteral("tenderPadRepositoryProvider"), [](Ref& ref) {
        return TenderPadRepository(ref.watch(databaseProvider), *ref.watch(clockProvider));
    }};

const StreamProvider<SellMode> sellModeProvider{
    QStringLiteral("sellModeProvider"),
    fromWatchedQuery([](Ref& ref) { return ref.watch(sellModeRepositoryProvider).watch(); })};

const StreamProvider<bool> showTenderPadProvider{
    QStringLiteral("showTenderPadProvider"),
    fromWatchedQuery([](Ref& ref) { return ref.watch(tenderPadRepositoryProvider).watch(); })};

}  // namespace velora
