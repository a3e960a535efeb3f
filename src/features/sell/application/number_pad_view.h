#pragma once

#include "core/providers/state_holder.h"
#include "domain/sale/cart_state.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace velora {

class ProviderContainer;

// What the pad edits of its line: the count or the unit price. The price is
// never raised: a typed price becomes the line's own discount.
enum class PadMode { qty, price };

namespace pad_mode {
// The tab's caption.
QString label(PadMode mode);
}  // namespace pad_mode

// The pad's sources: the line as the cart held it at the last rebuild (none
// when the product has no line) and its unit cost from the allocation
// preview (none before one is read).
struct NumberPadSources {
    std::optional<CartLine> line;
    std::optional<std::int64_t> unitCostIqd;

    friend bool operator==(const NumberPadSources&, const NumberPadSources&) = default;
};

// What the person has typed: digits only, at most nine.
struct NumberPadInput {
    PadMode mode = PadMode::qty;
    QString typed;

    friend bool operator==(const NumberPadInput&, const NumberPadInput&) = default;
};

struct PadHint {
    QString label;
    QString value;

    friend bool operator==(const PadHint&, const PadHint&) = default;
};

struct NumberPadView {
    // False when the product has no line: the pad shows nothing.
    bool hasLine = false;
    QString title;
    QString subtitle;
    PadMode mode = PadMode::qty;
    // The figure in the display (the typed number, else the line's).
    std::int64_t shownValue = 0;
    QString display;
    // Price mode only: profit per unit, discount percentage, lowest
    // profitable price.
    QList<PadHint> hints;
    bool hintsDanger = false;

    friend bool operator==(const NumberPadView&, const NumberPadView&) = default;
};

// What confirming does to the cart.
struct PadCommit {
    enum class Kind { none, setQty, setLineDiscount };
    Kind kind = Kind::none;
    std::int64_t amount = 0;

    friend bool operator==(const PadCommit&, const PadCommit&) = default;
};

namespace number_pad_view {

inline constexpr int kMaxDigits = 9;

// The typed text after one key: "del", "clr", or digits (Western,
// Arabic-Indic or Persian; several when pasted, with grouping marks passed
// over); anything else leaves it as it is.
QString press(const QString& typed, const QString& key);
// The line's net price of one unit, the division truncating; the list price
// for a count of 0.
std::int64_t netUnitPrice(const CartLine& line);
// The discount percentage, rounded, halves away from zero; 0 for a list
// price of 0 or less.
std::int64_t discountPercent(std::int64_t value, std::int64_t listPrice);

NumberPadView of(const NumberPadSources& sources, const NumberPadInput& input);
PadCommit commitOf(const NumberPadSources& sources, const NumberPadInput& input);

}  // namespace number_pad_view

// The pad's state: the cart is read at every rebuild, not watched; the line's
// unit cost is watched. Nothing reaches the cart before `commit`.
class NumberPadViewHolder : public StateHolder<NumberPadView> {
public:
    NumberPadViewHolder(ProviderContainer& container, QString productId, PadMode mode,
                        QObject* parent = nullptr);

    const NumberPadInput& input() const { return m_input; }
    // A pad key: a digit, "del" or "clr".
    void press(const QString& key);
    // A tab: its mode becomes current and the typed text empties.
    void setMode(PadMode mode);
    // Applies what was typed to the cart (nothing when nothing was typed or
    // the line is gone).
    void commit();

private:
    NumberPadSources read() const;
    void rebuild();

    ProviderContainer& m_container;
    QString m_productId;
    NumberPadInput m_input;
};

}  // namespace velora
