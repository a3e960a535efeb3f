#include "features/sell/application/cart_providers.h"

namespace velora {

void Cart::add(const CartLine& line) {
    CartState next = state();
    for (CartLine& existing : next.lines) {
        if (existing.productId == line.productId) {
            existing.quantity += line.quantity;
            setState(std::move(next));
            return;
        }
    }
    next.lines.append(line);
    setState(std::move(next));
}

CartAddition Cart::addItem(const CatalogueItem& item, std::optional<PackLevel> level,
                           std::int64_t qty, std::int64_t pieceMarginPct) {
    CartAddition added = addCartItem(state(), item, level, qty, pieceMarginPct);
    setState(added.cart);
    return added;
}

const StateHolderProvider<Cart> cartProvider{QStringLiteral("cartProvider"),
                                             [](Ref&) { return std::make_unique<Cart>(); }};

const Provider<CartTotals> cartTotalsProvider{QStringLiteral("cartTotalsProvider"), [](Ref& ref) {
                                                  return totalsOf(ref.watch(cartProvider).state());
                                              }};

}  // namespace velora
