/*
 * Turns the bill and the values around it into ready-to-draw panel state, and passes the user's
 * actions on to the providers. Data runs in a circle: a provider changes, refresh gathers all
 * sources, and the function named of builds a whole new view from them. Actions write to the
 * providers and not to the view, so their effect comes back through the listeners. The functions
 * in cart_panel_view work on plain values and need no container.
 */
#include "features/sell/application/cart_panel_view.h"

#include "core/providers/provider_container.h"
#include "core/session/permission_providers.h"
#include "core/session/session_providers.h"
#include "data/preferences/display_preference_providers.h"
#include "domain/common/bidi_text.h"
#include "domain/common/digits.h"
#include "domain/common/iqd.h"
#include "domain/sale/override_request.h"
#include "features/sell/application/cart_allocations.h"
#include "features/sell/application/cart_providers.h"
#include "features/sell/application/checkout.h"

#include <QPointer>

#include <algorithm>
#include <variant>

namespace velora {

namespace {

// The typographic minus sign, not the hyphen. Amounts are formatted as positive numbers and the
// sign is put in front.
const QChar cartPanelMinus(0x2212);

constexpr std::int64_t cartPanelQuickAmounts[] = {250, 500, 1000, 5000, 10000, 25000, 50000};
constexpr std::int64_t cartPanelPaidNowAmounts[] = {1000, 5000, 10000, 25000};

// Optional texts stay unset when there is nothing to show, so the drawing code tests for presence
// and not for an empty string.
CartPanelLine cartPanelLineOf(const CartLine& line) {
    CartPanelLine row;
    row.productId = line.productId;
    row.productName = line.productName;
    row.prescription = line.requiresPrescription;
    row.controlled = line.isControlled;
    if (line.qty > 1)
        row.qtyTimesPrice =
            Iqd::format(line.qty) + QStringLiteral(" × ") + Iqd::format(line.unitPriceIqd);
    row.qty = line.qty;
    row.level = line.level;
    // With fewer than two pack levels there is nothing to switch between.
    row.showUnitSwitch = line.pack().levels().size() >= 2;
    if (line.discountIqd > 0)
        row.grossText = Iqd::format(line.grossIqd());
    row.netText = Iqd::format(line.netIqd());
    return row;
}

}  // namespace

namespace cart_panel_view {

// One and two are written as words without a digit, and higher counts put the number before the
// noun. The panel asks only for counts above zero.
QString countLabel(int count) {
    if (count == 1)
        return QStringLiteral("سطر واحد بأقل من الكلفة");
    if (count == 2)
        return QStringLiteral("سطران بأقل من الكلفة");
    return QString::number(count) + QStringLiteral(" أسطر بأقل من الكلفة");
}

// For a total of 7250, a tender of 10000 gives change of 2750, and a tender of 5000 gives a
// shortfall of 2250 with isShort set. An exact tender gives change of 0, not an empty result.
std::optional<TenderChange> changeOf(std::int64_t totalIqd, std::int64_t tenderedIqd) {
    if (tenderedIqd <= 0)
        return std::nullopt;
    const std::int64_t d = tenderedIqd - totalIqd;
    if (d >= 0)
        return TenderChange{QStringLiteral("الباقي"), Iqd::format(d), false};
    return TenderChange{QStringLiteral("المتبقي على الزبون"), Iqd::format(-d), true};
}

TenderPadView tenderOf(const CartTotals& totals) {
    TenderPadView pad;
    pad.tenderedIqd = totals.tenderedIqd;
    for (std::int64_t amount : cartPanelQuickAmounts)
        pad.quick.append({amount, Iqd::format(amount), totals.tenderedIqd == amount});
    // No tender counts as paying the exact amount, so this chip is selected at 0 too. With a total
    // of 5000 and 5000 tendered, both the 5000 chip and this one are selected.
    pad.quick.append({totals.totalIqd, QStringLiteral("مضبوط"),
                      totals.tenderedIqd == 0 || totals.tenderedIqd == totals.totalIqd});
    pad.change = changeOf(totals.totalIqd, totals.tenderedIqd);
    return pad;
}

PaidNowView paidNowOf(const CartState& cart, const CartTotals& totals) {
    PaidNowView part;
    // A negative total is raised to 0 first, since std::clamp needs an upper bound that is not
    // below the lower one. The clamp also covers a stored payment that now exceeds a reduced
    // total. For a total of 12000 with 5000 paid, 7000 goes on account and the chips are 0, 1000,
    // 5000 and 10000.
    const std::int64_t total = std::max<std::int64_t>(totals.totalIqd, 0);
    part.paidNowIqd = std::clamp<std::int64_t>(cart.cashPaidIqd, 0, total);
    part.onAccountIqd = total - part.paidNowIqd;
    part.chips.append({0, QStringLiteral("بدون"), part.paidNowIqd == 0});
    for (std::int64_t amount : cartPanelPaidNowAmounts) {
        if (amount < total)
            part.chips.append({amount, Iqd::format(amount), part.paidNowIqd == amount});
    }
    // An empty name is treated like no customer. The name is isolated so that its own writing
    // direction does not reorder the Arabic sentence around it.
    if (cart.customerName && !cart.customerName->isEmpty()) {
        part.debtLabel = (part.paidNowIqd == 0 ? QStringLiteral("كامل المبلغ ديناً على ")
                                               : QStringLiteral("يُسجَّل ديناً على ")) +
                         isolate(*cart.customerName);
    } else {
        part.debtLabel = QStringLiteral("اختر العميل لتسجيل الدين");
        part.asksCustomer = true;
    }
    part.debtText = Iqd::format(part.onAccountIqd);
    return part;
}

CartPanelView of(const CartPanelSources& s) {
    CartPanelView v;
    const CartState& cart = s.cart;
    const CartTotals& t = s.totals;
    v.customerText = cart.customerName && !cart.customerName->isEmpty() ? *cart.customerName
                                                                        : QStringLiteral("نقد");
    // Emptiness, the clear button and the rows all follow the posting lines, not the raw lines of
    // the bill.
    const QList<CartLine> lines = cart.postingLines();
    v.empty = lines.isEmpty();
    v.showClear = !v.empty;
    for (const CartLine& line : lines)
        v.lines.append(cartPanelLineOf(line));
    v.cash = cart.paymentKind != PaymentKind::credit;
    v.dateText = s.businessDate;
    // A rounding of -100 shows as 100 behind a minus sign, without the accent; +150 shows with a
    // plus and the accent. Zero leaves the row out.
    if (t.roundingIqd != 0) {
        v.roundingText = (t.roundingIqd < 0 ? QString(cartPanelMinus) : QStringLiteral("+")) +
                         Iqd::format(t.roundingIqd < 0 ? -t.roundingIqd : t.roundingIqd);
        v.roundingAccent = t.roundingIqd > 0;
    }
    if (t.discountIqd > 0) {
        v.discountLabel = QStringLiteral("الخصم · ") +
                          discountPercentLabel(t.discountIqd, t.subtotalIqd) +
                          QStringLiteral("% من ") + Iqd::format(t.subtotalIqd);
        v.discountText = QString(cartPanelMinus) + Iqd::format(t.discountIqd);
    }
    v.showDiscountChip = !v.empty && s.canDiscount;
    v.totalText = Iqd::format(t.totalIqd);
    // The tender pad belongs to cash bills and the paid-now part to credit bills, so at most one
    // of the two is set.
    if (!v.empty && v.cash && s.showTenderPad)
        v.tender = tenderOf(t);
    if (!v.empty && !v.cash)
        v.paidNow = paidNowOf(cart, t);
    if (s.belowCostCount > 0) {
        v.banner = BelowCostBanner{
            s.canApproveBelowCost,
            countLabel(s.belowCostCount) + QStringLiteral(" — ") +
                (s.canApproveBelowCost ? QStringLiteral("سيُبلَّغ المالك بهذا البيع")
                                       : QStringLiteral("لا تملك صلاحية البيع بأقل من الكلفة"))};
    }
    // A credit sale needs someone to owe the debt, and this is judged by the customer's id, not by
    // the name shown. Below-cost lines raise the banner but do not disable the button here.
    const bool creditWithoutCustomer = !v.cash && !cart.customerId;
    v.createEnabled = !v.empty && !creditWithoutCustomer && !s.posting;
    return v;
}

}  // namespace cart_panel_view

// The generic lambda ignores the new value, so one callback serves providers of different types.
// Listening also keeps the auto-disposed providers alive between refreshes. The closing refresh
// replaces the default view with the current one.
CartPanelViewHolder::CartPanelViewHolder(ProviderContainer& container, QObject* parent)
    : StateHolder<CartPanelView>(CartPanelView{}, parent), m_container(container) {
    auto redraw = [this](const auto&) { refresh(); };
    container.listen(cartProvider, this, redraw);
    container.listen(cartTotalsProvider, this, redraw);
    container.listen(checkoutProvider, this, redraw);
    container.listen(belowCostLinesProvider, this, redraw);
    container.listen(businessDateProvider, this, redraw);
    container.listen(canProvider(Permission::applyDiscount), this, redraw);
    container.listen(canProvider(Permission::approveBelowCost), this, redraw);
    container.listen(showTenderPadProvider, this, redraw);
    refresh();
}

// Every source is read again whichever one changed, so the view is always built from one complete
// set.
void CartPanelViewHolder::refresh() {
    m_sources.cart = m_container.read(cartProvider).state();
    m_sources.totals = m_container.read(cartTotalsProvider);
    m_sources.posting =
        std::holds_alternative<CheckoutPosting>(m_container.read(checkoutProvider).state());
    m_sources.belowCostCount = static_cast<int>(m_container.read(belowCostLinesProvider).size());
    m_sources.businessDate = m_container.read(businessDateProvider);
    m_sources.canDiscount = m_container.read(canProvider(Permission::applyDiscount));
    m_sources.canApproveBelowCost = m_container.read(canProvider(Permission::approveBelowCost));
    const auto pad = m_container.read(showTenderPadProvider);
    // A preference that is still loading has no value and counts as off.
    m_sources.showTenderPad = pad.valueOrNull() && *pad.valueOrNull();
    setState(cart_panel_view::of(m_sources));
}

void CartPanelViewHolder::setPaymentKind(PaymentKind kind) {
    m_container.read(cartProvider).setPaymentKind(kind);
}

void CartPanelViewHolder::increment(const QString& productId) {
    m_container.read(cartProvider).increment(productId);
}

void CartPanelViewHolder::decrement(const QString& productId) {
    m_container.read(cartProvider).decrement(productId);
}

void CartPanelViewHolder::setLevel(const QString& productId, PackLevel level) {
    m_container.read(cartProvider).setLevel(productId, level);
}

// Text that is not a number becomes 0, which the pad treats as nothing tendered.
void CartPanelViewHolder::typeTendered(const QString& text) {
    tender(tryParseDigits(text).value_or(0));
}

void CartPanelViewHolder::tender(std::int64_t amount) {
    m_container.read(cashTenderedProvider).set(amount);
}

// With a total of 8000, typing 9500 stores 8000 and returns 8000 for the field to show. Typing
// 3000 stores it and returns nothing, so the field is left alone. The total is the one from the
// last refresh.
std::optional<std::int64_t> CartPanelViewHolder::typePaidNow(const QString& text) {
    const std::int64_t typed = std::max<std::int64_t>(tryParseDigits(text).value_or(0), 0);
    const std::int64_t total = std::max<std::int64_t>(m_sources.totals.totalIqd, 0);
    if (typed > total) {
        payNow(total);
        return total;
    }
    payNow(typed);
    return std::nullopt;
}

void CartPanelViewHolder::payNow(std::int64_t amount) {
    m_container.read(cartProvider).setCashPaid(amount);
}

// Without an id the customer is removed and the name is ignored.
void CartPanelViewHolder::chooseCustomer(const std::optional<QString>& id, const QString& name) {
    Cart& cart = m_container.read(cartProvider);
    if (id)
        cart.setCustomer(*id, name);
    else
        cart.clearCustomer();
}

void CartPanelViewHolder::clear() {
    m_container.read(cartProvider).clear();
}

void CartPanelViewHolder::clearWhenSure(QCoro::Task<bool> sure) {
    // The lambda captures nothing, because captures would die with the lambda object while the
    // coroutine is suspended; parameters live in its frame. The QPointer turns null if the holder
    // is destroyed before the answer comes.
    auto run = [](QPointer<CartPanelViewHolder> self, QCoro::Task<bool> sure) -> QCoro::Task<> {
        const bool yes = co_await std::move(sure);
        if (self && yes)
            self->clear();
    };
    // The returned task is dropped on purpose: a QCoro task starts at once and finishes without
    // being awaited.
    run(this, std::move(sure));
}

}  // namespace velora
