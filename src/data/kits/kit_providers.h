#pragma once

#include "core/providers/provider.h"
#include "core/providers/stream_provider.h"
#include "data/kits/kit_repository.h"
#include "domain/catalogue/kit.h"

#include <QList>

#include <memory>

namespace velora {

// The kits over the open database, and joined to the active warehouse's live
// catalogue. All live as long as the container.
extern const Provider<std::shared_ptr<KitRepository>> kitRepositoryProvider;
extern const StreamProvider<QList<Kit>> kitsProvider;
// One per kit, in the order of watchKits; empty lists while either input has
// not loaded.
extern const Provider<QList<ResolvedKit>> resolvedKitsProvider;
extern const Provider<QList<ResolvedKit>> activeKitsProvider;

}  // namespace velora
