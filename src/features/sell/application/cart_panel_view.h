#pragma once

#include "core/providers/state_holder.h"

#include <qcoro/qcorotask.h>
#include "domain/catalogue/pack_config.h"
#include "domain/sale/cart_state.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace velora {

class ProviderContainer;

// What the cart panel reads: the active bill, its totals and the few live
// values around it. A value still loading counts as not granted or off.
struct CartPanelSources {
    CartState cart;
    CartTotals totals;
    bool posting = false;
    int belowCostCount = 0;
    QString businessDate;
    bool canDiscount = false;
    bool canApproveBelowCost = false;
    bool showTenderPad = false;

    friend bool operator==(const CartPanelSources&, const CartPanelSources&) = default;
};

struct CartPanelLine {
    QString productId;
    QString productName;
    bool prescription = false;
    bool controlled = false;
    // "qty × price", only above one unit.
    std::optional<QString> qtyTimesPrice;
    std::int64_t qty = 0;
    PackLevel level = PackLevel::strip;
    bool showUnitSwitch = false;
    // The gross, struck through, only when the line carries a discount.
    std::optional<QString> grossText;
    QString netText;

    friend bool operator==(const CartPanelLine&, const CartPanelLine&) = default;
};

struct AmountChip {
    std::int64_t amountIqd = 0;
    QString label;
    bool selected = false;

    friend bool operator==(const AmountChip&, const AmountChip&) = default;
};

// The box under the tender pad: change to give, or what is still owed.
struct TenderChange {
    QString label;
    QString amountText;
    bool isShort = false;

    friend bool operator==(const TenderChange&, const TenderChange&) = default;
};

struct TenderPadView {
    std::int64_t tenderedIqd = 0;
    QList<AmountChip> quick;  // the seven amounts, then "مضبوط" (amount = the total)
    std::optional<TenderChange> change;

    friend bool operator==(const TenderPadView&, const TenderPadView&) = default;
};

struct PaidNowView {
    std::int64_t paidNowIqd = 0;
    std::int64_t onAccountIqd = 0;
    QList<AmountChip> chips;  // "بدون" (0) first, then the amounts below the total
    QString debtLabel;
    QString debtText;
    // No customer yet: the figure asks for one and opens the picker.
    bool asksCustomer = false;

    friend bool operator==(const PaidNowView&, const PaidNowView&) = default;
};

struct BelowCostBanner {
    bool canApprove = false;  // alert icon, else the lock
    QString text;

    friend bool operator==(const BelowCostBanner&, const BelowCostBanner&) = default;
};

struct CartPanelView {
    QString customerText;
    bool showClear = false;
    bool empty = true;
    QList<CartPanelLine> lines;
    bool cash = true;
    QString dateText;
    std::optional<QString> roundingText;
    bool roundingAccent = false;
    std::optional<QString> discountLabel;
    QString discountText;
    bool showDiscountChip = false;
    QString totalText;
    std::optional<TenderPadView> tender;
    std::optional<PaidNowView> paidNow;
    std::optional<BelowCostBanner> banner;
    bool createEnabled = false;

    friend bool operator==(const CartPanelView&, const CartPanelView&) = default;
};

namespace cart_panel_view {

// "سطر واحد …", "سطران …", else "<n> أسطر بأقل من الكلفة".
QString countLabel(int count);
// Empty while nothing is tendered; otherwise the change or the shortfall.
std::optional<TenderChange> changeOf(std::int64_t totalIqd, std::int64_t tenderedIqd);
TenderPadView tenderOf(const CartTotals& totals);
PaidNowView paidNowOf(const CartState& cart, const CartTotals& totals);

CartPanelView of(const CartPanelSources& sources);

}  // namespace cart_panel_view

// The panel's state: listens to the cart, its totals, the checkout and the
// permissions, and holds the panel's actions on the bill.
class CartPanelViewHolder : public StateHolder<CartPanelView> {
public:
    explicit CartPanelViewHolder(ProviderContainer& container, QObject* parent = nullptr);

    void setPaymentKind(PaymentKind kind);
    void increment(const QString& productId);
    void decrement(const QString& productId);
    void setLevel(const QString& productId, PackLevel level);
    // The tender pad's typed text, and a chip's amount.
    void typeTendered(const QString& text);
    void tender(std::int64_t amount);
    // The paid-now field: answers the amount the field must show when the
    // typed one was cut to the total.
    std::optional<std::int64_t> typePaidNow(const QString& text);
    void payNow(std::int64_t amount);
    void chooseCustomer(const std::optional<QString>& id, const QString& name);
    void clear();
    // Clears the bill once the question about its lines answers yes.
    void clearWhenSure(QCoro::Task<bool> sure);

    const CartState& cart() const { return m_sources.cart; }

private:
    void refresh();

    ProviderContainer& m_container;
    CartPanelSources m_sources;
};

}  // namespace velora
