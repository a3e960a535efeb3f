// The derived values of a stock position: days to clear, expiring before it
// sells, the seven rules of the suggested action in their order, idleness.

#include "domain/reports/stock_position.h"

#include "support/print_to.h"

#include <gtest/gtest.h>

namespace velora {
namespace {

// A position that has sold, holds stock worth little and expires far away:
// every rule but the last is off.
StockPosition watched() {
    StockPosition p;
    p.qty = 40;
    p.atCost = 5000;
    p.soldWindow = 90;  // a piece a day: 40 days to clear
    p.daysSinceSale = 3;
    p.daysToExpiry = 400;
    p.daysHeld = 30;
    return p;
}

TEST(StockPosition, DaysToClearAtTheWindowRate) {
    struct Case {
        std::int64_t qty, sold;
        std::optional<std::int64_t> days;
    };
    // Days are qty x 90 / sold, halves rounded away from zero: 40 x 90 / 45 = 80, and 1 x 90 / 60
    // = 1.5 gives 2. With nothing on hand the answer is 0 days; with nothing sold there is no rate
    // and so no answer.
    const Case cases[] = {
        {40, 45, 80},                         // 0.5 a day
        {40, 90, 40}, {1, 60, 2},             // 1.5 rounds away from zero
        {1, 180, 1},                          // 0.5 as well
        {0, 10, 0},   {40, 0, std::nullopt},  // returns exceeding sales read as 0 sold
    };
    for (const Case& c : cases) {
        StockPosition p = watched();
        p.qty = c.qty;
        p.soldWindow = c.sold;
        EXPECT_EQ(p.daysToClear(), c.days) << c.qty << " / " << c.sold;
    }
}

TEST(StockPosition, TheFirstRuleThatHoldsSuggestsTheAction) {
    struct Case {
        const char* what;
        // A plain function pointer, so the lambdas in the table cannot capture anything; whatever
        // a case changes has to be written inside its lambda.
        void (*change)(StockPosition&);
        IdleAction action;
        bool expiresFirst;
    };
    // Rows on both sides of a bound pin it down: return to the supplier applies up to 60 days
    // before expiry, and the discount for costly stock starts at exactly 100,000. Seven rules
    // share six actions, because returning to the supplier is suggested both for near expiry and
    // for stock held long without a sale.
    const Case cases[] = {
        {"sold, cheap, far from expiry", [](StockPosition&) {}, IdleAction::watch, false},
        {"expired yesterday", [](StockPosition& p) { p.daysToExpiry = -1; }, IdleAction::discard,
         true},
        {"expires in 60 days, clears in 40", [](StockPosition& p) { p.daysToExpiry = 60; },
         IdleAction::returnToSupplier, false},
        {"expires in 61 days, no sale in the window, horizon 90",
         [](StockPosition& p) {
             // One day past the return limit. Without sales in the window there are no days to
             // clear, so the expiry date is compared with a fixed 90 days instead: 61 is within
             // it, the 91 of the next case is not.
             p.daysToExpiry = 61;
             p.soldWindow = 0;
         },
         IdleAction::discountNow, true},
        {"no sale in the window, expiry beyond the horizon",
         [](StockPosition& p) {
             p.daysToExpiry = 91;
             p.soldWindow = 0;
         },
         IdleAction::watch, false},
        {"40 on hand, 45 sold, expires in 70: 80 days to clear",
         [](StockPosition& p) {
             // At 45 sold in 90 days the 40 pieces need 80 days, which is more than the 70 left,
             // so part of the stock would expire unsold.
             p.soldWindow = 45;
             p.daysToExpiry = 70;
         },
         IdleAction::discountNow, true},
        {"clears in 40 days, expires in 80", [](StockPosition& p) { p.daysToExpiry = 80; },
         IdleAction::watch, false},
        {"never sold, held 179 days",
         [](StockPosition& p) {
             // Clearing the sale date is what makes the position never sold; a window without
             // sales alone still leads to watch, as an earlier case shows. From 180 days held the
             // suggestion turns from display to return.
             p.daysSinceSale.reset();
             p.soldWindow = 0;
             p.daysHeld = 179;
         },
         IdleAction::display, false},
        {"never sold, held 180 days",
         [](StockPosition& p) {
             p.daysSinceSale.reset();
             p.soldWindow = 0;
             p.daysHeld = 180;
         },
         IdleAction::returnToSupplier, false},
        {"never sold, no receipt date: held 0 days",
         [](StockPosition& p) {
             p.daysSinceSale.reset();
             p.soldWindow = 0;
             p.daysHeld.reset();
         },
         IdleAction::display, false},
        {"never sold, no expiry date",
         [](StockPosition& p) {
             // A missing expiry date means the position does not expire before it sells, even with
             // no sales in the window.
             p.daysSinceSale.reset();
             p.soldWindow = 0;
             p.daysToExpiry.reset();
         },
         IdleAction::display, false},
        {"99,999 at cost", [](StockPosition& p) { p.atCost = 99999; }, IdleAction::watch, false},
        {"100,000 at cost", [](StockPosition& p) { p.atCost = 100000; }, IdleAction::discount,
         false},
    };
    for (const Case& c : cases) {
        // Each case changes a fresh copy, so no change leaks into the next row.
        StockPosition p = watched();
        c.change(p);
        EXPECT_EQ(p.action(), c.action) << c.what;
        EXPECT_EQ(p.expiresBeforeItSells(), c.expiresFirst) << c.what;
    }
}

TEST(StockPosition, IdleWithStockNeverSoldOrUnsoldForTheDays) {
    // The given number of days is itself idle: 60 counts, 59 does not. A position never sold is
    // idle too, but an empty one is not, whatever its sale date.
    StockPosition p = watched();
    p.daysSinceSale = 59;
    EXPECT_FALSE(p.isIdle(60));
    p.daysSinceSale = 60;
    EXPECT_TRUE(p.isIdle(60));
    p.daysSinceSale.reset();
    EXPECT_TRUE(p.isIdle(60));
    p.qty = 0;
    EXPECT_FALSE(p.isIdle(60));
}

TEST(IdleAction, LabelsInTheOrderOfTheList) {
    QStringList labels;
    // The labels are compared in the order of values(), so adding or moving an action has to be
    // matched in this list.
    for (const IdleAction a : idle_action::values())
        labels.append(idle_action::label(a));
    EXPECT_EQ(labels, (QStringList{"إلى التالف", "إرجاع للمذخر", "تخفيض عاجل", "تخفيض",
                                   "عرض أمام الزبون", "مراقبة"}));
}

}  // namespace
}  // namespace velora
