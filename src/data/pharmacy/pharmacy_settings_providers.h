#pragma once

#include "core/providers/provider.h"
#include "core/providers/stream_provider.h"
#include "data/pharmacy/pharmacy_settings_repository.h"

#include <memory>

namespace velora {

// The settings repository over the open database; kept while the container
// lives. Its watch feeds pharmacyProfileProvider.
extern const Provider<std::shared_ptr<PharmacySettingsRepository>>
    pharmacySettingsRepositoryProvider;
// Whether any shift of the pharmacy, on any terminal, is open.
extern const StreamProvider<bool> anyShiftOpenProvider;

}  // namespace velora
