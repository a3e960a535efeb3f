#pragma once

#include "domain/catalogue/pack_config.h"

#include <cstdint>
#include <optional>

namespace velora {

// The prices proposed for a product's new pack.
struct ProposedPrices {
    std::optional<std::int64_t> boxPriceIqd;
    std::optional<std::int64_t> piecePriceIqd;
    std::int64_t stripPriceIqd = 0;

    friend bool operator==(const ProposedPrices&, const ProposedPrices&) = default;
};

// The pieces an on-hand count of `oldPack` amounts to in `newPack`, keeping
// the physical containers: every old box stays a box, every old strip a strip
// (a one-strip box's strips become whole new boxes) and loose pieces stay
// loose. A count of 0 or less is returned unchanged.
std::int64_t restatePieces(std::int64_t pieces, const PackConfig& oldPack,
                           const PackConfig& newPack);

// The prices for `newPack`: the old box (or strip price × strips) keeps its
// price and the new strips share it, rounded up to a multiple of 250 IQD.
ProposedPrices pricesAfterPack(std::optional<std::int64_t> boxPriceIqd, const PackConfig& oldPack,
                               std::optional<std::int64_t> piecePriceIqd,
                               std::int64_t stripPriceIqd, const PackConfig& newPack);

}  // namespace velora
