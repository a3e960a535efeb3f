#pragma once

#include "core/database/connection.h"
#include "core/database/connection_pool.h"
#include "domain/sale/allocation.h"
#include "domain/sale/batch_availability.h"

#include <qcoro/qcorotask.h>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace velora {

// The stock reads and allocations of the point of sale. It holds no state:
// every operation takes what it reads through, so one constant instance
// serves every container. Each read comes in two forms: on a connection the
// caller holds (the posting's write transaction, which then sees its own
// writes and nothing can change under it) and on the pool, for previews.
//
// On hand per batch and warehouse is the batch's newest stock snapshot there
// (0 without one) plus every movement at or after that snapshot's instant
// (every movement when there is no snapshot: a batch received since the last
// snapshot). Instants compare as text, which holds because snapshot stamps
// and movement times are both stored in the one canonical UTC form (pulled
// snapshot stamps are normalised when a bundle is applied).
class InventoryRepository {
public:
    constexpr InventoryRepository() = default;

    // The product's batches that are not quarantined and have more than 0
    // pieces on hand in the warehouse, in FIFO order.
    std::vector<BatchAvailability> availableBatches(db::Connection& c, const QString& productId,
                                                    const QString& warehouseId) const;
    QCoro::Task<std::vector<BatchAvailability>> availableBatches(db::ConnectionPool& database,
                                                                 QString productId,
                                                                 QString warehouseId) const;

    // availableBatches of each product, all in one read (one snapshot of the
    // stock), by product id: the checkout's allocation of a whole bill.
    QCoro::Task<QHash<QString, std::vector<BatchAvailability>>> availableBatchesOf(
        db::ConnectionPool& database, QStringList productIds, QString warehouseId) const;

    // availableBatches, then FifoAllocator::allocate over them.
    Allocation allocate(db::Connection& c, bool allowExpired, const QString& productId,
                        std::int64_t wanted, const QDateTime& saleTime,
                        const QString& warehouseId) const;
    QCoro::Task<Allocation> allocate(db::ConnectionPool& database, bool allowExpired,
                                     QString productId, std::int64_t wanted, QDateTime saleTime,
                                     QString warehouseId) const;

    // The batch that carries oversold pieces of a product: among its batches
    // that are not quarantined, in any warehouse, newest received first (then
    // latest expiry, then highest id), the first dispensable at `saleTime`, or
    // simply the first when expired stock may be used. None when the product
    // has no such batch. Its qtyOnHand is not read (0).
    std::optional<BatchAvailability> overflowBatch(db::Connection& c, bool allowExpired,
                                                   const QString& productId,
                                                   const QDateTime& saleTime) const;

    // The one statement behind availableBatches: ?1 the warehouse id, ?2 the
    // product id. Public for the benchmark's bare baseline.
    static const char* availableBatchesSql();
};

}  // namespace velora
