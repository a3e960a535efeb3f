/*
 * Spreads an invoice discount over its lines and rounds discounts to the step. The spreading runs
 * in three passes linked by `rest`, the signed amount still to be placed: each line first gets its
 * exact share rounded to the step, a walk then moves single steps between `rest` and the lines,
 * and the largest lines absorb what remains. The rounding functions build on each other, from one
 * amount to a ceiling-aware one and a per-line percentage sum.
 */
#include "domain/sale/invoice_discount.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numeric>
#include <optional>

namespace velora {

namespace {

constexpr std::int64_t kDiscountStep = 250;
// The correction walk's bound: at most this many steps of 250 IQD.
constexpr int kDiscountMaxSteps = 10000;

// The nearest whole number, halves away from zero.
std::int64_t discountRound(double value) {
    return static_cast<std::int64_t>(std::llround(value));
}

// A non-negative amount down to the step.
std::int64_t discountFloorToStep(std::int64_t amount) {
    return amount / kDiscountStep * kDiscountStep;
}

}  // namespace

std::vector<std::int64_t> invoiceDiscountShares(std::int64_t discount,
                                                const std::vector<std::int64_t>& grosses) {
    const std::size_t n = grosses.size();
    std::vector<std::int64_t> shares(n, 0);
    if (discount <= 0 || n == 0)
        return shares;
    std::int64_t total = 0;
    for (std::int64_t g : grosses) {
        if (g > 0)
            total += g;
    }
    if (total <= 0)
        return shares;
    // Capping at `total` means the lines together have room for all of `d`.
    const std::int64_t d = std::min(discount, total);

    // The exact shares, as floating-point numbers.
    __extension__ typedef __int128 Wide;
    std::vector<double> exact(n, 0.0);
    for (std::size_t i = 0; i < n; ++i) {
        if (grosses[i] <= 0)
            continue;
        // The product is formed in 128 bits so that it cannot wrap before the conversion to
        // double.
        exact[i] = static_cast<double>(Wide{d} * grosses[i]) / static_cast<double>(total);
        // The cap is floored too, so the walk starts from multiples of the step: a gross of 400
        // allows 250 here.
        shares[i] = std::min(discountRound(exact[i] / kDiscountStep) * kDiscountStep,
                             discountFloorToStep(grosses[i]));
    }
    std::int64_t rest = d - std::accumulate(shares.begin(), shares.end(), std::int64_t{0});

    // Steps of 250 towards the lines that are furthest from their exact share.
    for (int steps = 0; std::llabs(rest) >= kDiscountStep && steps < kDiscountMaxSteps; ++steps) {
        std::optional<std::size_t> pick;
        double pickNeed = 0.0;
        for (std::size_t i = 0; i < n; ++i) {
            if (grosses[i] <= 0)
                continue;
            const bool eligible =
                rest > 0 ? shares[i] + kDiscountStep <= grosses[i] : shares[i] >= kDiscountStep;
            if (!eligible)
                continue;
            const double need = rest > 0 ? exact[i] - static_cast<double>(shares[i])
                                         : static_cast<double>(shares[i]) - exact[i];
            if (!pick || need > pickNeed) {
                pick = i;
                pickNeed = need;
            }
        }
        // No line can take a whole step. Two lines of 400 with a discount of 800 stop at 250 each
        // with `rest` 300, and the last pass adds 150 to both.
        if (!pick)
            break;
        const std::int64_t move = rest > 0 ? kDiscountStep : -kDiscountStep;
        shares[*pick] += move;
        rest -= move;
    }
    if (rest == 0)
        return shares;

    // What is left below the step goes to the largest lines first.
    std::vector<std::size_t> byGross;
    for (std::size_t i = 0; i < n; ++i) {
        if (grosses[i] > 0)
            byGross.push_back(i);
    }
    std::stable_sort(byGross.begin(), byGross.end(),
                     [&](std::size_t a, std::size_t b) { return grosses[a] > grosses[b]; });
    for (std::size_t i : byGross) {
        if (rest == 0)
            break;
        if (rest > 0) {
            const std::int64_t move = std::min(rest, grosses[i] - shares[i]);
            shares[i] += move;
            rest -= move;
        } else {
            // Rounding up can overshoot: 1,125 on one large line becomes 1,250, and 125 is taken
            // back here.
            const std::int64_t move = std::min(-rest, shares[i]);
            shares[i] -= move;
            rest += move;
        }
    }
    return shares;
}

std::int64_t roundDiscount(std::int64_t amount, std::int64_t cap) {
    if (amount < 1 || cap < 1)
        return 0;
    std::int64_t r =
        discountRound(static_cast<double>(amount) / static_cast<double>(kDiscountStep)) *
        kDiscountStep;
    // With a cap of 600, an amount of 640 rounds to 750 and falls back to 500.
    if (r > cap)
        r = discountFloorToStep(cap);
    return std::max<std::int64_t>(r, 0);
}

std::int64_t roundDiscountWithin(std::int64_t amount, std::int64_t ceilingPct,
                                 std::int64_t subtotal) {
    const std::int64_t d = roundDiscount(amount, subtotal);
    // With 10% of 11,500 the ceiling is 1,150: a typed 1,140 would round to 1,250, so it becomes
    // 1,000. An amount already above the ceiling keeps its normal rounding.
    if (ceilingPct > 0 && ceilingPct * subtotal < d * 100 && ceilingPct * subtotal >= amount * 100)
        return discountFloorToStep(amount);
    return d;
}

std::int64_t percentDiscount(const std::vector<std::int64_t>& grosses, std::int64_t percent) {
    std::int64_t sum = 0;
    // Rounding per line differs from rounding the sum: 10% of two lines of 1,000 gives 0, not 250.
    for (std::int64_t g : grosses)
        sum += roundDiscount(discountRound(static_cast<double>(g * percent) / 100.0), g);
    return sum;
}

}  // namespace velora
