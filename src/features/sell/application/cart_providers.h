#pragma once

#include "core/providers/provider.h"
#include "core/providers/state_holder.h"
#include "core/providers/state_holder_provider.h"
#include "domain/sale/cart_state.h"

namespace velora {

// The active bill being edited, in memory. It lives as long as the container,
// so leaving the sell page and coming back finds the same bill.
class Cart : public StateHolder<CartState> {
    Q_OBJECT
public:
    using StateHolder::StateHolder;

    // A product already in the cart gains the quantity; another is appended.
    void add(const CartLine& line);
    // Adds a line as the sell page's line addition does; until its merge
    // rules are in the domain, the line is appended as it is.
    void addItem(const CartLine& line);
    void clear() { setState({}); }
    // Puts another bill's cart in place (the open bills switch through it).
    void replace(CartState cart) { setState(std::move(cart)); }
};

extern const StateHolderProvider<Cart> cartProvider;
// The cart's total, recomputed when the cart changes.
extern const Provider<CartTotals> cartTotalsProvider;

}  // namespace velora
