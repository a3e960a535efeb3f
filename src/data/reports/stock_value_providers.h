#pragma once

#include "core/providers/provider.h"
#include "core/providers/stream_provider.h"
#include "data/reports/stock_value_repository.h"

#include <QList>

#include <cstdint>
#include <memory>

namespace velora {

// The stock value page's live values; each is released with its last
// listener.

// Kept for the life of the container; made again with the database.
extern const Provider<std::shared_ptr<StockValueRepository>> stockValueRepositoryProvider;
// The valued stock of the settled warehouse; one empty list when the terminal
// has no warehouse. Follows a change of warehouse.
extern const StreamProvider<QList<StockPosition>> stockPositionsProvider;
// Six months of stock flow over every warehouse.
extern const StreamProvider<QList<StockFlowMonth>> stockFlowProvider;
// The number of active products.
extern const StreamProvider<std::int64_t> registeredProductsProvider;

}  // namespace velora
