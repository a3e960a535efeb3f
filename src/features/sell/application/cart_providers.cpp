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

void Cart::addItem(const CartLine& line) {
    CartState next = state();
    next.lines.append(line);
    setState(std::move(next));
}

const StateHolderProvider<Cart> cartProvider{QStringLiteral("cartProvider"),
                                             [](Ref&) { return std::make_unique<Cart>(); }};

const Provider<CartTotals> cartTotalsProvider{QStringLiteral("cartTotalsProvider"), [](Ref& ref) {
                                                  return totalsOf(ref.watch(cartProvider).state());
                                              }};

}  // namespace velora
