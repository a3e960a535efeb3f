#pragma once

#include "domain/catalogue/catalogue_item.h"
#include "domain/catalogue/pack_config.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace velora {

// One catalogue product in the bill being edited.
struct CartLine {
    QString productId;
    QString name;
    std::int64_t unitPriceIqd = 0;
    std::int64_t quantity = 0;  // units
    // The unit's level and its size in pieces.
    PackLevel level = PackLevel::strip;
    std::int64_t unitFactor = 1;
    // The price of one piece, for a line that turns into pieces.
    std::int64_t piecePriceIqd = 0;

    std::int64_t pieces() const { return quantity * unitFactor; }
    std::int64_t lineTotal() const { return unitPriceIqd * quantity; }

    friend bool operator==(const CartLine&, const CartLine&) = default;
};

// The active bill's lines, in the order they were added.
struct CartState {
    QList<CartLine> lines;

    bool isEmpty() const { return lines.isEmpty(); }
    int lineCount() const { return static_cast<int>(lines.size()); }
    // The sum of the lines' quantities.
    std::int64_t units() const;

    friend bool operator==(const CartState&, const CartState&) = default;
};

struct CartTotals {
    std::int64_t total = 0;

    friend bool operator==(const CartTotals&, const CartTotals&) = default;
};

CartTotals totalsOf(const CartState& cart);

// The cart after one product is added, and whether the dispensing notice is due.
struct CartAddition {
    CartState cart;
    // The product was not on the bill and needs a prescription or is controlled.
    bool dispensingNotice = false;
};

// Adds `qty` units of the item at `level`, or at its pack's default sale level,
// priced from the item's strip, box and piece prices (a piece price not set is
// suggested from the strip price with `pieceMarginPct`). A product already on
// the bill is merged into its line: at the same level the quantity is added;
// at another level it is converted into the line's level when it divides
// evenly, else the line turns into pieces. It never refuses: stock, expiry,
// prices and overrides are settled at checkout.
CartAddition addCartItem(const CartState& cart, const CatalogueItem& item,
                         std::optional<PackLevel> level = std::nullopt, std::int64_t qty = 1,
                         std::int64_t pieceMarginPct = 25);

}  // namespace velora
