#pragma once

#include "core/providers/provider.h"
#include "data/sale/inventory_providers.h"
#include "data/sale/parked_bills_repository.h"
#include "data/sale/sales_repository.h"

#include <memory>

namespace velora {

// Posts sales; kept for the life of the database.
extern const Provider<std::shared_ptr<SalesRepository>> salesRepositoryProvider;
// The open bills stored on this device.
extern const Provider<std::shared_ptr<ParkedBillsRepository>> parkedBillsRepositoryProvider;

}  // namespace velora
