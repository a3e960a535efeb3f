/*
 * Turns a copy of the bill, the role's ceiling, the approval right, the unit costs and the typed
 * amounts into the dialog's display state and the result it closes with. The functions in
 * discount_modal_view work only on the sources and input they are given. The holder owns both: its
 * editing methods change the input and call refresh, which reads the live sources again and
 * rebuilds the whole view. Typed amounts are stored limited but unrounded, while the cut, the
 * amount due and the result are reckoned from rounded ones. The cart changes only through
 * applyDiscountResult.
 */
#include "features/sell/application/discount_modal_view.h"

#include "core/providers/provider_container.h"
#include "core/session/permission_providers.h"
#include "domain/common/iqd.h"
#include "domain/sale/invoice_discount.h"
#include "domain/sale/override_request.h"
#include "features/sell/application/cart_allocations.h"
#include "features/sell/application/cart_providers.h"

#include <algorithm>
#include <vector>

namespace velora {

namespace {

std::vector<std::int64_t> discountModalGrosses(const CartState& cart) {
    std::vector<std::int64_t> grosses;
    grosses.reserve(static_cast<std::size_t>(cart.lines.size()));
    for (const CartLine& line : cart.lines)
        grosses.push_back(line.grossIqd());
    return grosses;
}

// What a line's typed value is worth once rounded; 0 without one.
std::int64_t discountModalLineCut(const CartLine& line, const DiscountInput& input) {
    return roundDiscount(input.lineDiscounts.value(line.productId, 0), line.grossIqd());
}

}  // namespace

DiscountInput DiscountInput::of(const CartState& cart) {
    DiscountInput input;
    for (const CartLine& line : cart.lines) {
        // Lines without a discount stay out of the map and read as 0 through value(productId, 0).
        // One discounted line is enough to start in line mode.
        if (line.discountIqd >= 1) {
            input.lineDiscounts.insert(line.productId, line.discountIqd);
            input.mode = DiscountMode::line;
        }
    }
    // Copied whichever mode was chosen, so switching to invoice mode shows the bill's own amount.
    input.invoiceDiscountIqd = cart.invoiceDiscountIqd;
    return input;
}

namespace discount_modal_view {

QList<int> chipPercents(int ceilingPct) {
    QList<int> out;
    for (int p : {2, 5, 10, 15, 20}) {
        if (p <= ceilingPct)
            out << p;
    }
    // A ceiling between the fixed steps gets a chip of its own: 12 gives 2, 5, 10, 12. From 20 up
    // no chip is added, so 30 gives 2, 5, 10, 15, 20, and a ceiling of 0 gives none.
    const bool standard =
        ceilingPct == 2 || ceilingPct == 5 || ceilingPct == 10 || ceilingPct == 15;
    if (ceilingPct > 0 && ceilingPct < 20 && !standard)
        out << ceilingPct;
    std::sort(out.begin(), out.end());
    return out;
}

std::int64_t chipAmount(const CartState& cart, int percent, int ceilingPct) {
    const std::int64_t amount = percentDiscount(discountModalGrosses(cart), percent);
    // The divisions drop the remainder, so the cap is a whole multiple of 250 within the ceiling:
    // 15% of 10,100 is 1,515, which becomes 6 * 250 = 1,500. Lines rounded up one by one could
    // otherwise add up to more than the ceiling allows.
    const std::int64_t cap = (cart.subtotalIqd() * ceilingPct / 100 / 250) * 250;
    return std::min(amount, cap);
}

std::int64_t roundInvoice(std::int64_t typed, int ceilingPct, std::int64_t subtotal) {
    // The inner max keeps the upper bound from falling below 0; std::clamp is undefined when its
    // bounds are reversed.
    const std::int64_t limited =
        std::clamp<std::int64_t>(typed, 0, std::max<std::int64_t>(0, subtotal));
    return roundDiscountWithin(limited, ceilingPct, subtotal);
}

std::int64_t cutOf(const DiscountSources& sources, const DiscountInput& input) {
    // Only the current mode's amounts count; those of the other mode stay in the input unused. The
    // line sum is not held to the ceiling here, and aboveCeiling is what reports an excess.
    if (input.mode == DiscountMode::invoice)
        return roundInvoice(input.invoiceDiscountIqd, sources.ceilingPct,
                            sources.cart.subtotalIqd());
    std::int64_t sum = 0;
    for (const CartLine& line : sources.cart.lines)
        sum += discountModalLineCut(line, input);
    return sum;
}

bool aboveCeiling(std::int64_t cut, int ceilingPct, std::int64_t subtotal) {
    // Multiplying both sides avoids losing a fraction to division. With a ceiling of 10 and a
    // subtotal of 12,000, a cut of 1,200 gives 120,000 on both sides and is within it, while 1,250
    // gives 125,000 and is above.
    return cut > 0 && subtotal > 0 && cut * 100 > static_cast<std::int64_t>(ceilingPct) * subtotal;
}

DiscountResult resultOf(const DiscountSources& sources, const DiscountInput& input) {
    // The half that the mode does not use keeps its default, which keeps the two kinds of discount
    // exclusive even when the input holds amounts for both.
    DiscountResult result;
    if (input.mode == DiscountMode::invoice) {
        result.invoiceDiscountIqd = cutOf(sources, input);
        return result;
    }
    for (const CartLine& line : sources.cart.lines) {
        const std::int64_t cut = discountModalLineCut(line, input);
        // A line whose amount is 0, or rounds to 0, is left out of the map.
        if (cut >= 1)
            result.lineDiscounts.insert(line.productId, cut);
    }
    return result;
}

DiscountModalView of(const DiscountSources& sources, const DiscountInput& input) {
    DiscountModalView v;
    const CartState& cart = sources.cart;
    const std::int64_t subtotal = cart.subtotalIqd();
    v.mode = input.mode;
    v.subtitle = QStringLiteral("سقف دورك ") + QString::number(sources.ceilingPct) +
                 QStringLiteral("% من ") + Iqd::format(subtotal) + QStringLiteral(" د.ع");
    // The field shows the amount as typed, not rounded, so it may differ from the cut below until
    // commitInvoice runs.
    v.invoiceShownIqd =
        std::clamp<std::int64_t>(input.invoiceDiscountIqd, 0, std::max<std::int64_t>(0, subtotal));
    for (int percent : chipPercents(sources.ceilingPct)) {
        DiscountChip chip;
        chip.percent = percent;
        chip.label = QString::number(percent) + QLatin1Char('%');
        chip.amountIqd = chipAmount(cart, percent, sources.ceilingPct);
        // The first test keeps a chip worth 0 from looking selected while nothing is typed. The
        // match is by amount, so typing a chip's exact amount selects it too, and chips of equal
        // amount are selected together.
        chip.selected = input.invoiceDiscountIqd >= 1 && input.invoiceDiscountIqd == chip.amountIqd;
        v.chips << chip;
    }
    for (const CartLine& line : cart.lines) {
        DiscountLineRow row;
        row.productId = line.productId;
        row.productName = line.productName;
        // A product with no entry gives an empty optional, the same as a cost that is not known.
        const std::optional<std::int64_t> cost = sources.unitCosts.value(line.productId);
        row.figures =
            Iqd::format(line.qty) + QStringLiteral(" × ") + Iqd::format(line.unitPriceIqd);
        if (cost)
            row.figures += QStringLiteral(" · شراء ") + Iqd::format(*cost);
        row.shownDiscountIqd =
            std::clamp<std::int64_t>(input.lineDiscounts.value(line.productId, 0), 0,
                                     std::max<std::int64_t>(0, line.grossIqd()));
        // The row's net follows the unrounded amount in its field, whereas the totals below use
        // the rounded cuts.
        const std::int64_t net = line.grossIqd() - row.shownDiscountIqd;
        row.netText = Iqd::format(net);
        // Compares the whole line, not one unit: 3 units costing 1,000 each with a net of 2,900
        // are flagged, at 3,000 they are not. An unknown cost flags nothing.
        row.netDanger = cost && net < line.qty * *cost;
        row.highlighted = row.shownDiscountIqd > 0;
        v.rows << row;
    }
    const std::int64_t cut = cutOf(sources, input);
    const QString percent = discountPercentLabel(cut, subtotal);
    v.subtotalText = Iqd::format(subtotal);
    v.cutLabel = cut >= 1 ? QStringLiteral("الخصم · ") + percent + QLatin1Char('%')
                          : QStringLiteral("الخصم");
    v.cutText = QStringLiteral("\u2212") + Iqd::format(cut);
    v.dueText = Iqd::format(subtotal - cut);
    // The approval right changes only the wording of the warning; the cut and the result are the
    // same with or without it.
    if (aboveCeiling(cut, sources.ceilingPct, subtotal)) {
        v.warning =
            percent + QStringLiteral("% يتجاوز سقف دورك (") + QString::number(sources.ceilingPct) +
            QStringLiteral("%). ") +
            (sources.canApprove
                 ? QStringLiteral("يُثبَّت الخصم، وسيُبلَّغ المالك به عند إنشاء الفاتورة.")
                 : QStringLiteral("ولا تملك صلاحية تجاوز السقف — لن تُنشأ الفاتورة بهذا الخصم."));
    }
    return v;
}

}  // namespace discount_modal_view

DiscountModalViewHolder::DiscountModalViewHolder(ProviderContainer& container, QObject* parent)
    : StateHolder<DiscountModalView>(DiscountModalView{}, parent), m_container(container) {
    // One read of the bill: later changes do not reach the open dialog.
    m_sources.cart = container.read(cartProvider).state();
    // Needs the cart to be read first, as do the cost listeners below, which are set up per line
    // of that copy.
    m_input = DiscountInput::of(m_sources.cart);
    auto redraw = [this](const auto&) { refresh(); };
    container.listen(discountCeilingProvider, this, redraw);
    container.listen(canProvider(Permission::approveDiscount), this, redraw);
    for (const CartLine& line : m_sources.cart.lines)
        container.listen(lineUnitCostProvider(line.productId), this, redraw);
    // Builds the first real view; up to here the state is the empty one given to the base class.
    refresh();
}

void DiscountModalViewHolder::refresh() {
    const auto ceiling = m_container.read(discountCeilingProvider);
    const int* pct = ceiling.valueOrNull();
    // A ceiling without a value counts as 0 percent: no chips are offered, and a positive cut on a
    // positive subtotal is above it.
    m_sources.ceilingPct = pct ? std::clamp(*pct, 0, 100) : 0;
    m_sources.canApprove = m_container.read(canProvider(Permission::approveDiscount));
    for (const CartLine& line : m_sources.cart.lines)
        m_sources.unitCosts.insert(line.productId,
                                   m_container.read(lineUnitCostProvider(line.productId)));
    setState(discount_modal_view::of(m_sources, m_input));
}

void DiscountModalViewHolder::setMode(DiscountMode mode) {
    // The amounts typed in either mode are kept, so switching back finds them again.
    m_input.mode = mode;
    refresh();
}

void DiscountModalViewHolder::typeInvoice(std::int64_t amount) {
    m_input.invoiceDiscountIqd =
        std::clamp<std::int64_t>(amount, 0, std::max<std::int64_t>(0, cart().subtotalIqd()));
    refresh();
}

void DiscountModalViewHolder::typeLine(const QString& productId, std::int64_t amount) {
    // A product that is not in the copied bill has no gross to limit the amount by, so it is
    // ignored and nothing is redrawn.
    const CartLine* line = cart().lineOf(productId);
    if (!line)
        return;
    // Typing 0 stores a 0 instead of removing the entry; both read the same everywhere else.
    m_input.lineDiscounts.insert(
        productId,
        std::clamp<std::int64_t>(amount, 0, std::max<std::int64_t>(0, line->grossIqd())));
    refresh();
}

void DiscountModalViewHolder::commitInvoice() {
    m_input.invoiceDiscountIqd = discount_modal_view::roundInvoice(
        m_input.invoiceDiscountIqd, m_sources.ceilingPct, cart().subtotalIqd());
    refresh();
}

void DiscountModalViewHolder::commitLine(const QString& productId) {
    const CartLine* line = cart().lineOf(productId);
    const std::int64_t typed = m_input.lineDiscounts.value(productId, 0);
    // With nothing typed there is nothing to round, and no entry is created for the line.
    if (!line || typed <= 0)
        return;
    m_input.lineDiscounts.insert(productId, roundDiscount(typed, line->grossIqd()));
    refresh();
}

void DiscountModalViewHolder::chooseChip(int percent) {
    // Uses the same reckoning as the chips in the view, so a chip worth at least 1 shows as
    // selected afterwards while the ceiling stays the same. The mode is left alone, so the amount
    // counts only in invoice mode.
    m_input.invoiceDiscountIqd =
        discount_modal_view::chipAmount(cart(), percent, m_sources.ceilingPct);
    refresh();
}

// Works from the sources of the last refresh and reads no provider again.
DiscountResult DiscountModalViewHolder::result() const {
    return discount_modal_view::resultOf(m_sources, m_input);
}

void applyDiscountResult(ProviderContainer& container, const DiscountResult& result) {
    // Both parts go over in one call, so the cart also receives the empty map or the 0 of the mode
    // that was not used.
    container.read(cartProvider).setDiscounts(result.lineDiscounts, result.invoiceDiscountIqd);
}

}  // namespace velora
