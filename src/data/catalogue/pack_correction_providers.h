#pragma once

#include "core/providers/provider.h"
#include "data/catalogue/pack_correction_repository.h"

#include <memory>

namespace velora {

// Over the open database and the backend client, with the container's upload
// scheduler as the flush (six seconds) and its pull scheduler as the pull (an
// error unless the pull ends synced). Lives as long as the container.
extern const Provider<std::shared_ptr<PackCorrectionRepository>> packCorrectionRepositoryProvider;

}  // namespace velora
