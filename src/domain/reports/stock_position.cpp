/*
 * Turns the figures of one position into a clearing time, an expiry risk and a single suggested
 * action. The clearing time feeds the expiry risk, which is in turn one of the tests behind the
 * action. Those tests run from top to bottom and the first that holds wins, so moving one changes
 * the results of those after it. Nothing is cached: every answer is worked out from the fields at
 * the call.
 */
#include "domain/reports/stock_position.h"

#include "domain/common/round_div.h"

namespace velora {

namespace {

// An expiry this close sends the stock back to the supplier.
constexpr std::int64_t kReturnBeforeExpiryDays = 60;
// Held this long without ever selling, it goes back too.
constexpr std::int64_t kReturnUnsoldAfterDays = 180;
// Idle capital from this much at cost is worth a discount.
constexpr std::int64_t kDiscountFromIqd = 100000;

}  // namespace

namespace idle_action {

// Built on the first call and kept, so the reference stays valid between calls. A new action must
// be added here by hand.
const QList<IdleAction>& values() {
    static const QList<IdleAction> all{IdleAction::discard,     IdleAction::returnToSupplier,
                                       IdleAction::discountNow, IdleAction::discount,
                                       IdleAction::display,     IdleAction::watch};
    return all;
}

QString label(IdleAction action) {
    switch (action) {
        case IdleAction::discard:
            return QStringLiteral("إلى التالف");
        case IdleAction::returnToSupplier:
            return QStringLiteral("إرجاع للمذخر");
        case IdleAction::discountNow:
            return QStringLiteral("تخفيض عاجل");
        case IdleAction::discount:
            return QStringLiteral("تخفيض");
        case IdleAction::display:
            return QStringLiteral("عرض أمام الزبون");
        case IdleAction::watch:
            break;
    }
    return QStringLiteral("مراقبة");
}

}  // namespace idle_action

std::optional<std::int64_t> StockPosition::daysToClear() const {
    // Without sales there is no rate, and the division below would be by zero. With 30 pieces on
    // hand and 45 sold in 90 days the result is 30 * 90 / 45 = 60 days; multiplying first keeps
    // the fraction that 45 / 90 would lose.
    if (soldWindow <= 0)
        return std::nullopt;
    // qty / (soldWindow / windowDays), in whole numbers.
    return roundDiv(qty * windowDays, soldWindow);
}

bool StockPosition::expiresBeforeItSells() const {
    if (!daysToExpiry)
        return false;
    const auto clear = daysToClear();
    if (!clear)
        return *daysToExpiry <= horizonDays;
    // Stock that clears on the very day of expiry still counts as sold in time.
    return *clear > *daysToExpiry;
}

IdleAction StockPosition::action() const {
    // A batch that expires today has 0 days left, so it goes to the next rule and is not
    // discarded.
    if (daysToExpiry && *daysToExpiry < 0)
        return IdleAction::discard;
    if (daysToExpiry && *daysToExpiry <= kReturnBeforeExpiryDays)
        return IdleAction::returnToSupplier;
    // From here a known expiry is more than 60 days off. With 80 days left and 100 pieces selling
    // at 90 in 90 days, clearing takes 100 days, so this rule holds.
    if (expiresBeforeItSells())
        return IdleAction::discountNow;
    // An unknown holding time counts as 0 days, which leads to display.
    if (!daysSinceSale && daysHeld.value_or(0) >= kReturnUnsoldAfterDays)
        return IdleAction::returnToSupplier;
    if (!daysSinceSale)
        return IdleAction::display;
    // Only products with at least one sale get this far.
    if (atCost >= kDiscountFromIqd)
        return IdleAction::discount;
    return IdleAction::watch;
}

bool StockPosition::isIdle(std::int64_t days) const {
    return qty > 0 && (!daysSinceSale || *daysSinceSale >= days);
}

}  // namespace velora
