#pragma once

#include "core/providers/state_holder.h"
#include "domain/sale/cart_state.h"

#include <QHash>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace velora {

class ProviderContainer;

// The two exclusive ways of discounting a bill: one amount on the invoice,
// spread over the lines when posted, or an amount per line.
enum class DiscountMode { invoice, line };

// What the dialog closes with. In invoice mode the map is empty, in line
// mode the invoice amount is 0; clearing is both empty.
struct DiscountResult {
    QHash<QString, std::int64_t> lineDiscounts;
    std::int64_t invoiceDiscountIqd = 0;

    friend bool operator==(const DiscountResult&, const DiscountResult&) = default;
};

// The dialog's sources. The cart is a snapshot taken when the dialog opens:
// a line scanned while it is open is not in it, and the result gives such a
// line no discount of its own. The ceiling, the approval right and the unit
// costs are live.
struct DiscountSources {
    CartState cart;
    // Whole percent 0..100; 0 while unknown.
    int ceilingPct = 0;
    bool canApprove = false;
    QHash<QString, std::optional<std::int64_t>> unitCosts;

    friend bool operator==(const DiscountSources&, const DiscountSources&) = default;
};

// What has been typed, kept for both modes while the dialog is open.
struct DiscountInput {
    DiscountMode mode = DiscountMode::invoice;
    QHash<QString, std::int64_t> lineDiscounts;
    std::int64_t invoiceDiscountIqd = 0;

    // The start from the cart: line mode when a line carries a discount.
    static DiscountInput of(const CartState& cart);

    friend bool operator==(const DiscountInput&, const DiscountInput&) = default;
};

struct DiscountChip {
    int percent = 0;
    QString label;
    std::int64_t amountIqd = 0;
    bool selected = false;

    friend bool operator==(const DiscountChip&, const DiscountChip&) = default;
};

struct DiscountLineRow {
    QString productId;
    QString productName;
    // "qty × price", then " · شراء cost" when the cost is known.
    QString figures;
    // The typed discount limited to 0..gross.
    std::int64_t shownDiscountIqd = 0;
    QString netText;
    // The net is below what the line cost.
    bool netDanger = false;
    // The line's discount is above 0.
    bool highlighted = false;

    friend bool operator==(const DiscountLineRow&, const DiscountLineRow&) = default;
};

struct DiscountModalView {
    QString subtitle;
    DiscountMode mode = DiscountMode::invoice;
    // The typed invoice discount limited to 0..subtotal.
    std::int64_t invoiceShownIqd = 0;
    QList<DiscountChip> chips;
    QList<DiscountLineRow> rows;
    QString subtotalText;
    QString cutLabel;
    QString cutText;
    QString dueText;
    // Above the ceiling: the warning, worded by the approval right.
    std::optional<QString> warning;

    friend bool operator==(const DiscountModalView&, const DiscountModalView&) = default;
};

namespace discount_modal_view {

// The chip percentages a ceiling offers, ascending.
QList<int> chipPercents(int ceilingPct);
// A chip's amount: the percentage of every line rounded on its own, summed,
// then kept within the ceiling's amount floored to the step.
std::int64_t chipAmount(const CartState& cart, int percent, int ceilingPct);
// The invoice amount as committed: limited to 0..subtotal, rounded to the
// step, floored instead when rounding alone would cross the ceiling.
std::int64_t roundInvoice(std::int64_t typed, int ceilingPct, std::int64_t subtotal);
// The discount the dialog would apply now.
std::int64_t cutOf(const DiscountSources& sources, const DiscountInput& input);
bool aboveCeiling(std::int64_t cut, int ceilingPct, std::int64_t subtotal);
DiscountResult resultOf(const DiscountSources& sources, const DiscountInput& input);

DiscountModalView of(const DiscountSources& sources, const DiscountInput& input);

}  // namespace discount_modal_view

// The dialog's state: the cart read once, the ceiling, the approval right
// and the lines' unit costs watched; the typed amounts kept per mode.
class DiscountModalViewHolder : public StateHolder<DiscountModalView> {
public:
    explicit DiscountModalViewHolder(ProviderContainer& container, QObject* parent = nullptr);

    const DiscountInput& input() const { return m_input; }
    const CartState& cart() const { return m_sources.cart; }
    void setMode(DiscountMode mode);
    // A typed amount, stored limited to 0..cap without rounding.
    void typeInvoice(std::int64_t amount);
    void typeLine(const QString& productId, std::int64_t amount);
    // Leaving a field rounds what it holds.
    void commitInvoice();
    void commitLine(const QString& productId);
    void chooseChip(int percent);
    DiscountResult result() const;

private:
    void refresh();

    ProviderContainer& m_container;
    DiscountSources m_sources;
    DiscountInput m_input;
};

// Puts a dialog's result into the active bill.
void applyDiscountResult(ProviderContainer& container, const DiscountResult& result);

}  // namespace velora
