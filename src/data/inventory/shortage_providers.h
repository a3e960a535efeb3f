#pragma once

#include "core/providers/provider.h"
#include "core/providers/stream_provider.h"
#include "data/inventory/shortage_repository.h"

#include <QList>

#include <memory>

namespace velora {

// Kept with the container; rebuilt with the database.
extern const Provider<std::shared_ptr<ShortageRepository>> shortageRepositoryProvider;
// The live shortage list of the settled warehouse, fewest pieces first; one
// empty list when the terminal has no warehouse. Disposed with its last
// listener.
extern const StreamProvider<QList<ShortageRow>> shortagesProvider;

}  // namespace velora
