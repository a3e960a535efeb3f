#pragma once

#include <QDate>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace velora {

// The part of a line taken from one batch.
struct AllocationSlice {
    QString batchId;
    QString batchNumber;
    std::optional<QDate> expiryDate;
    std::int64_t unitCostIqd = 0;
    std::int64_t qty = 0;  // pieces
    // The batch was not dispensable on the sale day.
    bool expired = false;
    // This slice carries oversold pieces; set by the posting, never by the
    // allocator.
    bool overflow = false;

    friend bool operator==(const AllocationSlice&, const AllocationSlice&) = default;
};

// How one wanted quantity is served, first in, first out.
struct Allocation {
    QList<AllocationSlice> slices;  // in FIFO order
    // Wanted pieces that no slice serves.
    std::int64_t shortfall = 0;
    // Expired pieces that could have served the shortfall but were not
    // allowed: never more than the shortfall, 0 when expired stock may be used.
    std::int64_t blockedExpired = 0;

    std::int64_t allocatedQty() const;
    std::int64_t costIqd() const;

    friend bool operator==(const Allocation&, const Allocation&) = default;
};

}  // namespace velora
