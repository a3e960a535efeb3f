#pragma once

#include <memory>

#include "core/providers/provider.h"
#include "core/providers/stream_provider.h"
#include "data/catalogue/materials_repository.h"

namespace velora {

// Kept with the container; rebuilt with the database.
extern const Provider<std::shared_ptr<MaterialsRepository>> materialsRepositoryProvider;
// The active warehouse's last thirty days (one empty map while there is no
// warehouse); disposed with its last listener, so each visit of the page
// starts a fresh window.
extern const StreamProvider<RecentMovement> recentMovementProvider;

}  // namespace velora
