#include "domain/sale/cart_state.h"

#include "domain/catalogue/pack_pricing.h"

namespace velora {

std::int64_t CartState::units() const {
    std::int64_t sum = 0;
    for (const CartLine& line : lines) {
        sum += line.quantity;
    }
    return sum;
}

CartTotals totalsOf(const CartState& cart) {
    CartTotals totals;
    for (const CartLine& line : cart.lines) {
        totals.total += line.lineTotal();
    }
    return totals;
}

CartAddition addCartItem(const CartState& cart, const CatalogueItem& item,
                         std::optional<PackLevel> level, std::int64_t qty,
                         std::int64_t pieceMarginPct) {
    const PackPricing pricing{.pack = item.pack(),
                              .stripPriceIqd = item.defaultPriceIqd,
                              .boxPriceIqd = item.boxPriceIqd,
                              .piecePriceIqd = item.piecePriceIqd,
                              .pieceMarginPct = pieceMarginPct};
    PackLevel at = level.value_or(pricing.pack.defaultSaleLevel());
    if (!pricing.pack.offers(at))
        at = pricing.pack.defaultSaleLevel();
    const std::int64_t factor = pricing.pack.factor(at);
    const std::int64_t piecePrice = pricing.priceOf(PackLevel::piece);

    CartAddition result{.cart = cart, .dispensingNotice = false};
    for (CartLine& line : result.cart.lines) {
        if (line.productId != item.id)
            continue;
        if (line.level == at) {
            line.quantity += qty;
        } else {
            const std::int64_t pieces = qty * factor;
            if (line.unitFactor > 0 && pieces % line.unitFactor == 0) {
                line.quantity += pieces / line.unitFactor;
            } else {
                line.quantity = line.pieces() + pieces;
                line.level = PackLevel::piece;
                line.unitFactor = 1;
                line.unitPriceIqd = line.piecePriceIqd;
            }
        }
        return result;
    }
    result.cart.lines.append(CartLine{.productId = item.id,
                                      .name = item.name,
                                      .unitPriceIqd = pricing.priceOf(at),
                                      .quantity = qty,
                                      .level = at,
                                      .unitFactor = factor,
                                      .piecePriceIqd = piecePrice});
    result.dispensingNotice = item.requiresPrescription || item.isControlled;
    return result;
}

}  // namespace velora
