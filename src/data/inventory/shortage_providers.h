#pragma once

#include "core/providers/stream_provider.h"
#include "data/inventory/shortage_repository.h"

#include <QList>

namespace velora {

// The live shortage list of the settled warehouse, fewest pieces first; empty
// when the terminal has no warehouse.
extern const StreamProvider<QList<ShortageRow>> shortagesProvider;

}  // namespace velora
