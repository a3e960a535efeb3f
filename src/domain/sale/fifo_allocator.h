#pragma once

#include "domain/sale/allocation.h"
#include "domain/sale/batch_availability.h"

#include <QDateTime>

#include <cstdint>
#include <vector>

namespace velora {

// Splits a wanted number of pieces over a product's batches, first in, first
// out. Stateless: one constant instance serves everybody.
//
// Expired stock is kept apart unless it may be used; when it may, an expired
// batch takes its turn in FIFO order like any other (nothing prefers fresh
// stock over it).
class FifoAllocator {
public:
    constexpr FifoAllocator() = default;

    // The batches by received time, then expiry (a batch that never expires
    // last), then batch id as text; the input is left as it is.
    static std::vector<BatchAvailability> order(const std::vector<BatchAvailability>& batches);

    // Walks the batches in order(), skipping those with nothing on hand. A
    // batch not dispensable at `saleTime` adds its whole quantity to the
    // blocked count when expired stock may not be used (also once the wanted
    // quantity is served); otherwise it serves what is still wanted.
    static Allocation allocate(bool allowExpired, const std::vector<BatchAvailability>& batches,
                               std::int64_t wanted, const QDateTime& saleTime);
};

}  // namespace velora
