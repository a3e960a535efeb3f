#pragma once

// The cart lines the sell suites build: product `id`, named "مادة <id>", `qty`
// at `price` a unit and a strip, less `discount`. A line the counter's search
// adds is priced by the piece as well (`pieceLine`); the figures of the cart
// panel and the discount modal need only the unit (`cartLine`).

#include "domain/sale/cart_state.h"

#include <QString>

#include <cstdint>

namespace velora::sell_test {

inline CartLine cartLine(const QString& id, std::int64_t qty, std::int64_t price,
                         std::int64_t discount = 0) {
    CartLine line;
    line.productId = id;
    line.productName = QStringLiteral("مادة ") + id;
    line.qty = qty;
    line.unitPriceIqd = price;
    line.stripPriceIqd = price;
    line.discountIqd = discount;
    return line;
}

inline CartLine pieceLine(const QString& id, std::int64_t qty, std::int64_t price,
                          std::int64_t discount = 0) {
    CartLine line = cartLine(id, qty, price, discount);
    line.piecePriceIqd = price;
    return line;
}

}  // namespace velora::sell_test
