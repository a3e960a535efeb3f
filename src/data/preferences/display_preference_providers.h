#pragma once

#include "core/display/display_preferences.h"
#include "core/providers/provider.h"
#include "core/providers/stream_provider.h"
#include "data/preferences/sell_mode_repository.h"
#include "data/preferences/tender_pad_repository.h"

namespace velora {

// The sell-mode and tender-pad repositories of the container's database;
// rebuilt when databaseProvider changes. Kept for the container's life.
extern const Provider<SellModeRepository> sellModeRepositoryProvider;
extern const Provider<TenderPadRepository> tenderPadRepositoryProvider;

// The live preferences from their watched rows. Readers take a value that has
// not arrived yet as SellMode::full and false.
extern const StreamProvider<SellMode> sellModeProvider;
extern const StreamProvider<bool> showTenderPadProvider;

}  // namespace velora
