#include "domain/sale/cart_state.h"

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

}  // namespace velora
