/*
 * Builds the logo repository from the current database pool and clock, then exposes its watched
 * query as a stream. Both steps go through ref.watch, so the stream follows a rebuilt repository.
 */
#include "data/pharmacy/pharmacy_logo_providers.h"

#include "core/providers/from_watched_query.h"
#include "core/session/session_providers.h"

namespace velora {

const Provider<PharmacyLogoRepository> pharmacyLogoRepositoryProvider{
    QStringLiteral("pharmacyLogoRepositoryProvider"), [](Ref& ref) {
        return PharmacyLogoRepository(ref.watch(databaseProvider), *ref.watch(clockProvider));
    }};

const StreamProvider<std::optional<QByteArray>> pharmacyLogoProvider{
    QStringLiteral("pharmacyLogoProvider"),
    fromWatchedQuery([](Ref& ref) { return ref.watch(pharmacyLogoRepositoryProvider).watch(); })};

}  // namespace velora
