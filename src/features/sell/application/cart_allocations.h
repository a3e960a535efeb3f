#pragma once

#include "core/providers/provider.h"
#include "core/providers/provider_family.h"
#include "core/providers/stream_provider.h"
#include "domain/sale/allocation.h"
#include "domain/sale/batch_availability.h"
#include "domain/sale/cart_state.h"
#include "domain/sale/override_request.h"

#include <qcoro/qcorotask.h>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace velora {

namespace db {
class ConnectionPool;
}
class InventoryRepository;

// The bill's stock as the checkout reads it: every line's product's
// available batches in the warehouse (one read, one snapshot) and each
// line's FIFO allocation of its pieces, expired stock allowed exactly when
// the bill holds an expired-dispense grant for the product.
struct CartStock {
    QHash<QString, std::vector<BatchAvailability>> batches;
    QHash<QString, Allocation> allocations;
};

QCoro::Task<CartStock> allocateCart(std::shared_ptr<db::ConnectionPool> database,
                                    const InventoryRepository* inventory, CartState cart,
                                    QDateTime time, QString warehouseId);

// What the allocation depends on: each line's product, pieces and whether
// an expired grant lets expired stock serve it ("p1:60:false|p2:3:true");
// empty for an empty bill.
QString cartAllocationKey(const CartState& cart);

// The time the bill must stay still before its allocation preview is read.
inline constexpr std::int64_t kCartPreviewWaitMs = 220;

// The allocation views of the sell screens, all disposed with their last
// listener.
extern const Provider<QString> cartAllocationKeyProvider;
// The active bill's allocations by product, read once the bill has been
// still for kCartPreviewWaitMs of the container's clock; empty without lines
// or without a posting context. A run overtaken by a change of the bill's
// key or of the gate never lands.
extern const StreamProvider<QHash<QString, Allocation>> cartAllocationsProvider;
// The below-cost requests of the bill over the latest preview (kept while
// the next one is read); empty before the first.
extern const Provider<QList<OverrideRequest>> belowCostLinesProvider;
// The weighted cost of one unit at the line's pack level of that product's
// line; none before its allocation is read or when nothing is allocated.
extern const ProviderFamily<std::optional<std::int64_t>, QString> lineUnitCostProvider;

}  // namespace velora
