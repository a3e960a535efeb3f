#pragma once

#include "core/providers/provider.h"
#include "data/sale/inventory_repository.h"

namespace velora {

// The stock reads and allocations of the point of sale: the one stateless
// instance.
extern const Provider<const InventoryRepository*> inventoryRepositoryProvider;

}  // namespace velora
