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
    // Adds `qty` of a catalogue product as the sell page does: merged into
    // its line by the domain's rules. The answer says whether the dispensing
    // notice is due.
    CartAddition addItem(const CatalogueItem& item, std::optional<PackLevel> level = std::nullopt,
                         std::int64_t qty = 1, std::int64_t pieceMarginPct = 25);
    void clear() { setState({}); }
    // Puts another bill's cart in place (the open bills switch through it).
    void replace(CartState cart) { setState(std::move(cart)); }
};

extern const StateHolderProvider<Cart> cartProvider;
// The cart's total, recomputed when the cart changes.
extern const Provider<CartTotals> cartTotalsProvider;

}  // namespace velora
