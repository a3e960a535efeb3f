/*
 * Carries a product's stock count and prices over to a new pack. Both functions treat a one-strip
 * pack specially, because there the strip and the box are the same container.
 */
#include "domain/catalogue/pack_restate.h"

namespace velora {

namespace {

constexpr std::int64_t kStripPriceStep = 250;

// Up to a whole dinar, then up to the step.
std::int64_t shareOf(std::int64_t boxValue, std::int64_t strips) {
    // A box at 1000 shared by 3 strips gives 334, then 500.
    const std::int64_t each = (boxValue + strips - 1) / strips;
    return (each + kStripPriceStep - 1) / kStripPriceStep * kStripPriceStep;
}

}  // namespace

std::int64_t restatePieces(std::int64_t pieces, const PackConfig& oldPack,
                           const PackConfig& newPack) {
    if (pieces <= 0)
        return pieces;
    const std::int64_t oldPerStrip = oldPack.piecesPerStrip();
    const std::int64_t newPerBox = newPack.stripsPerBox() * newPack.piecesPerStrip();
    // Each old strip was a full box, so 25 pieces of 1 × 10 become 2 × 30 + 5 = 65 in 3 × 10.
    if (oldPack.stripsPerBox() == 1) {
        const std::int64_t strips = pieces / oldPerStrip;
        const std::int64_t loose = pieces % oldPerStrip;
        return strips * newPerBox + loose;
    }
    const std::int64_t perBox = oldPack.stripsPerBox() * oldPerStrip;
    const std::int64_t boxes = pieces / perBox;
    const std::int64_t rest = pieces - boxes * perBox;
    const std::int64_t strips = rest / oldPerStrip;
    const std::int64_t loose = rest % oldPerStrip;
    // 47 pieces of 3 × 10 are 1 box, 1 strip and 7 loose; in 2 × 14 that is 28 + 14 + 7 = 49.
    return boxes * newPerBox + strips * newPack.piecesPerStrip() + loose;
}

ProposedPrices pricesAfterPack(std::optional<std::int64_t> boxPriceIqd, const PackConfig& oldPack,
                               std::optional<std::int64_t> piecePriceIqd,
                               std::int64_t stripPriceIqd, const PackConfig& newPack) {
    const std::int64_t base = boxPriceIqd ? *boxPriceIqd : stripPriceIqd * oldPack.stripsPerBox();
    ProposedPrices prices;
    prices.piecePriceIqd =
        newPack.piecesPerStrip() > 1 ? piecePriceIqd : std::optional<std::int64_t>{};
    // Without a box level, the whole box price becomes the strip price.
    if (newPack.stripsPerBox() == 1) {
        prices.boxPriceIqd = std::nullopt;
        prices.stripPriceIqd = base;
        return prices;
    }
    prices.boxPriceIqd = base;
    // An unchanged strip count keeps the strip price as it was, without rounding.
    if (newPack.stripsPerBox() == oldPack.stripsPerBox())
        prices.stripPriceIqd = stripPriceIqd;
    else
        prices.stripPriceIqd = base <= 0 ? 0 : shareOf(base, newPack.stripsPerBox());
    return prices;
}

}  // namespace velora
