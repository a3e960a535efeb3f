#pragma once

#include "core/display/rail_keys.h"
#include "core/providers/provider.h"

namespace velora {

// The start-up preferences as booted, fixed for the life of a container: the
// root screen overrides them with overrideWithValue from its BootedApp when
// it builds the container of an open database. Screens show them until the
// live values have arrived.

// 100, the default rail and false unless overridden.
extern const Provider<int> bootDisplayScaleProvider;
extern const Provider<RailList> bootRailKeysProvider;
extern const Provider<bool> bootHomeSkipProvider;

}  // namespace velora
