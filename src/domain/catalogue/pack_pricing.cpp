/*
 * Answers a product's price at a given level, using a set box or piece price first and deriving a
 * missing one from the strip price.
 */
#include "domain/catalogue/pack_pricing.h"

namespace velora {

std::int64_t PackPricing::priceOf(PackLevel level) const {
    switch (level) {
        case PackLevel::box:
            return boxPriceIqd ? *boxPriceIqd : stripPriceIqd * pack.stripsPerBox();
        case PackLevel::strip:
            return stripPriceIqd;
        case PackLevel::piece:
            break;
    }
    // With one piece per strip, a set piece price is ignored.
    if (pack.piecesPerStrip() > 1)
        return piecePriceIqd ? *piecePriceIqd : suggestedPiecePriceIqd();
    return stripPriceIqd;
}

std::int64_t PackPricing::suggestedPiecePriceIqd() const {
    return suggestPiecePrice(pieceMarginPct, pack.piecesPerStrip(), stripPriceIqd);
}

}  // namespace velora
