/*
 * Wires the representatives' repository to the open database and the clock, and turns its two
 * watched queries into streams of lists. Both streams reach the database through the repository
 * provider, so a rebuilt repository also gives them a fresh query.
 */
#include "data/parties/rep_providers.h"

#include "core/providers/from_watched_query.h"
#include "core/session/session_providers.h"

namespace velora {

const Provider<std::shared_ptr<RepRepository>> repRepositoryProvider{
    QStringLiteral("repRepositoryProvider"), [](Ref& ref) {
        return std::make_shared<RepRepository>(ref.watch(databaseProvider),
                                               *ref.watch(clockProvider));
    }};

const StreamProvider<QList<Rep>> repsProvider{
    QStringLiteral("repsProvider"),
    fromWatchedQuery([](Ref& ref) { return ref.watch(repRepositoryProvider)->watchAll(); }),
    Lifetime::AutoDispose};

const StreamProvider<QList<Rep>> activeRepsProvider{
    QStringLiteral("activeRepsProvider"),
    fromWatchedQuery([](Ref& ref) { return ref.watch(repRepositoryProvider)->watchActive(); }),
    Lifetime::AutoDispose};

}  // namespace velora
