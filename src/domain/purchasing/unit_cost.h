#pragma once

#include <cstdint>

namespace velora {

// A purchase cost and the number of pieces it pays for (at least 1).
struct UnitCost {
    std::int64_t amountIqd = 0;
    std::int64_t pieces = 1;

    // The cost of `unitPieces` pieces at this rate, to the nearest dinar
    // (halves up).
    std::int64_t scaledTo(std::int64_t unitPieces) const {
        const std::int64_t covered = pieces < 1 ? 1 : pieces;
        if (covered == 1 && unitPieces == 1)
            return amountIqd;
        return (amountIqd * unitPieces + covered / 2) / covered;
    }

    bool operator==(const UnitCost&) const = default;
};

}  // namespace velora
