#pragma once

#include <QList>
#include <QString>

#include <cstdint>

namespace velora {

// One catalogue product in the bill being edited.
struct CartLine {
    QString productId;
    QString name;
    std::int64_t unitPriceIqd = 0;
    std::int64_t quantity = 0;  // units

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

}  // namespace velora
