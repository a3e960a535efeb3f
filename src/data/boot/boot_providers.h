#pragma once

#include "core/providers/provider.h"

#include <QStringList>

namespace velora {

// The start-up preferences as booted, fixed for the life of a container: the
// root screen overrides them with overrideWithValue from its BootedApp when
// it builds the container of an open database. Screens show them until the
// live values have arrived.

// 100 unless overridden.
extern const Provider<int> bootDisplayScaleProvider;
// Required overrides: reading them without one is a mistake of the container.
extern const Provider<QStringList> bootRailKeysProvider;
extern const Provider<bool> bootHomeSkipProvider;

}  // namespace velora
