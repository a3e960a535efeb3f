/*
 * Totals the pieces and the cost of an allocation over its slices; without slices both are 0.
 */
#include "domain/sale/allocation.h"

namespace velora {

std::int64_t Allocation::allocatedQty() const {
    std::int64_t sum = 0;
    for (const AllocationSlice& slice : slices)
        sum += slice.qty;
    return sum;
}

// Each slice counts at its own unit cost: 2 at 100 and 3 at 150 make 650.
std::int64_t Allocation::costIqd() const {
    std::int64_t sum = 0;
    for (const AllocationSlice& slice : slices)
        sum += slice.qty * slice.unitCostIqd;
    return sum;
}

}  // namespace velora
