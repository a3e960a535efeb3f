/*
 * Serves a wanted quantity by sorting a copy of the batches and taking from each in turn, while
 * counting expired stock that may not be used. The slices and the shortfall together account for a
 * positive wanted quantity.
 */
#include "domain/sale/fifo_allocator.h"

#include <algorithm>

namespace velora {

std::vector<BatchAvailability> FifoAllocator::order(const std::vector<BatchAvailability>& batches) {
    std::vector<BatchAvailability> sorted = batches;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const BatchAvailability& a, const BatchAvailability& b) {
                         if (a.receivedAt != b.receivedAt)
                             return a.receivedAt < b.receivedAt;
                         if (a.expiryDate != b.expiryDate) {
                             // None never expires: after every date.
                             if (!a.expiryDate || !b.expiryDate)
                                 return b.expiryDate == std::nullopt;
                             return *a.expiryDate < *b.expiryDate;
                         }
                         // The id settles remaining ties, so the result does not depend on the
                         // input order when ids differ.
                         return a.batchId < b.batchId;
                     });
    return sorted;
}

Allocation FifoAllocator::allocate(bool allowExpired, const std::vector<BatchAvailability>& batches,
                                   std::int64_t wanted, const QDateTime& saleTime) {
    Allocation out;
    std::int64_t remainder = wanted;
    std::int64_t blocked = 0;
    for (const BatchAvailability& batch : order(batches)) {
        if (batch.qtyOnHand <= 0)
            continue;
        const bool dispensable = batch.isDispensableOn(saleTime);
        if (!dispensable && !allowExpired) {
            blocked += batch.qtyOnHand;
            continue;
        }
        // Continues instead of stopping, so later expired batches still reach the blocked count.
        if (remainder <= 0)
            continue;
        const std::int64_t take = std::min(remainder, batch.qtyOnHand);
        out.slices.push_back(AllocationSlice{batch.batchId, batch.batchNumber, batch.expiryDate,
                                             batch.unitCostIqd, take, !dispensable, false});
        remainder -= take;
    }
    out.shortfall = std::max<std::int64_t>(remainder, 0);
    // Wanting 10 with 6 blocked and 7 usable takes 7, leaves a shortfall of 3 and reports 3
    // blocked, not 6.
    out.blockedExpired = allowExpired ? 0 : std::min(blocked, out.shortfall);
    return out;
}

}  // namespace velora
