/*
 * Builds the display-scale repository from the database and clock, then streams its watched row;
 * the stream watches the repository provider, so a rebuilt repository brings a new query with it.
 */
#include "data/preferences/display_scale_providers.h"

#include "core/providers/from_watched_query.h"
#include "core/session/session_providers.h"

namespace velora {

const Provider<DisplayScaleRepository> displayScaleRepositoryProvider{
    QStringLiteral("displayScaleRepositoryProvider"), [](Ref& ref) {
        return DisplayScaleRepository(ref.watch(databaseProvider), *ref.watch(clockProvider));
    }};

const StreamProvider<int> displayScaleProvider{
    QStringLiteral("displayScaleProvider"),
    fromWatchedQuery([](Ref& ref) { return ref.watch(displayScaleRepositoryProvider).watch(); })};

}  // namespace velora
