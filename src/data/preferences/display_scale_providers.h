#pragma once

#include "core/providers/provider.h"
#include "core/providers/stream_provider.h"
#include "data/preferences/display_scale_repository.h"

namespace velora {

// The display-scale repository of the container's database; rebuilt when
// databaseProvider changes.
extern const Provider<DisplayScaleRepository> displayScaleRepositoryProvider;

// The live interface scale in percent (100, 110 or 125), from the watched
// "display_scale" row. The application frame uses it once it has a value,
// else bootDisplayScaleProvider.
extern const StreamProvider<int> displayScaleProvider;

}  // namespace velora
