#pragma once

#include "core/display/rail_keys.h"
#include "core/providers/provider.h"
#include "core/providers/stream_provider.h"
#include "data/preferences/home_skip_repository.h"
#include "data/preferences/rail_keys_repository.h"

#include <optional>
#include <set>

namespace velora {

// The rail and launcher preferences of the container's database. The
// repositories are rebuilt when databaseProvider changes; everything here is
// kept for the life of the container.

extern const Provider<RailKeysRepository> railKeysRepositoryProvider;       // "rail_keys"
extern const Provider<RailKeysRepository> phoneRailKeysRepositoryProvider;  // "rail_keys_m"
// The live desktop rail; until it arrives screens show bootRailKeysProvider.
extern const StreamProvider<RailList> railKeysProvider;
// The live phone list; none while no phone list is saved (the phone shell then
// uses the desktop rail).
extern const StreamProvider<std::optional<RailList>> phoneRailKeysProvider;

extern const Provider<HomeSkipRepository> homeSkipRepositoryProvider;
// The live launcher-skip flag; until it arrives the switch shows
// bootHomeSkipProvider.
extern const StreamProvider<bool> homeSkipProvider;

// How many transactions the server refused are still unresolved: the sync
// engine's count of open held transactions, 0 while it loads.
extern const Provider<int> heldTransactionCountProvider;

// The destinations marked as needing attention, recomputed when the count
// changes.
extern const Provider<std::set<Destination>> attentionDestinationsProvider;

}  // namespace velora
