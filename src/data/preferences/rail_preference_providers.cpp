/*
 * Connects the stored rail lists and the launcher-skip flag to live providers, and derives
 * attention marks from the sync engine's count. Preferences flow from the database through a
 * repository to a stream. The marks take another path: quarantinedOpsProvider feeds the held
 * count, which feeds attentionDestinations, so neither step reads the preference rows.
 */
#include "data/preferences/rail_preference_providers.h"

#include "core/display/attention_destinations.h"
#include "core/providers/from_watched_query.h"
#include "core/session/session_providers.h"
#include "core/sync/sync_providers.h"

#include <algorithm>
#include <climits>

namespace velora {

const Provider<RailKeysRepository> railKeysRepositoryProvider{
    QStringLiteral("railKeysRepositoryProvider"), [](Ref& ref) {
        // Same class as the phone repository below; only the key differs, so the two lists are
        // saved independently.
        return RailKeysRepository(ref.watch(databaseProvider), RailKeysRepository::kRailKeys,
                                  *ref.watch(clockProvider));
    }};

const Provider<RailKeysRepository> phoneRailKeysRepositoryProvider{
    QStringLiteral("phoneRailKeysRepositoryProvider"), [](Ref& ref) {
        return RailKeysRepository(ref.watch(databaseProvider), RailKeysRepository::kPhoneRailKeys,
                                  *ref.watch(clockProvider));
    }};

const StreamProvider<RailList> railKeysProvider{
    QStringLiteral("railKeysProvider"),
    fromWatchedQuery([](Ref& ref) { return ref.watch(railKeysRepositoryProvider).watch(); })};

const StreamProvider<std::optional<RailList>> phoneRailKeysProvider{
    QStringLiteral("phoneRailKeysProvider"), fromWatchedQuery([](Ref& ref) {
        // watchSaved, unlike watch, keeps a missing row visible as none; with watch the default
        // rail would hide that no phone list exists.
        return ref.watch(phoneRailKeysRepositoryProvider).watchSaved();
    })};

const Provider<HomeSkipRepository> homeSkipRepositoryProvider{
    QStringLiteral("homeSkipRepositoryProvider"), [](Ref& ref) {
        return HomeSkipRepository(ref.watch(databaseProvider), *ref.watch(clockProvider));
    }};

const StreamProvider<bool> homeSkipProvider{
    QStringLiteral("homeSkipProvider"),
    fromWatchedQuery([](Ref& ref) { return ref.watch(homeSkipRepositoryProvider).watch(); })};

const Provider<int> heldTransactionCountProvider{
    QStringLiteral("heldTransactionCountProvider"), [](Ref ref) {
        // 0 while the count loads or when it cannot be read.
        const std::int64_t held = ref.watch(quarantinedOpsProvider).valueOr(0);
        // Clamping before the cast keeps the count within a non-negative int: 3000000000 becomes
        // INT_MAX and -1 becomes 0, where a bare cast could change the value or its sign.
        return static_cast<int>(std::clamp<std::int64_t>(held, 0, INT_MAX));
    }};

// Depends on the clamped count, not on the raw stream, so loading and failure look the same here
// as a count of 0.
const Provider<std::set<Destination>> attentionDestinationsProvider{
    QStringLiteral("attentionDestinationsProvider"),
    [](Ref& ref) { return attentionDestinations(ref.watch(heldTransactionCountProvider)); }};

}  // namespace velora
