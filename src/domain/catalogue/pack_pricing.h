#pragma once

#include "domain/catalogue/pack_config.h"

#include <cstdint>
#include <optional>

namespace velora {

// The prices of one product by level.
struct PackPricing {
    PackConfig pack;
    std::int64_t stripPriceIqd = 0;
    std::optional<std::int64_t> boxPriceIqd;
    std::optional<std::int64_t> piecePriceIqd;
    std::int64_t pieceMarginPct = 25;

    std::int64_t priceOf(PackLevel level) const;
    std::int64_t suggestedPiecePriceIqd() const;
};

}  // namespace velora
