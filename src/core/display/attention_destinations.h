#pragma once

#include "domain/navigation/destination.h"

#include <set>

namespace velora {

// The destinations that need attention, marked with a badge by the rail, the
// phone bar, the launcher and the lists hub: quarantine while transactions the
// server refused are unresolved, and lists whenever a destination reached
// through the lists hub is in the set.
std::set<Destination> attentionDestinations(int quarantinedOperations);

}  // namespace velora
