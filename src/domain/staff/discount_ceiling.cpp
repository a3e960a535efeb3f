/*
 * Turns the first row of the discount query into a whole percentage, cutting off the fraction and
 * limiting the result to 0..100: 12.9 gives 12, 250 gives 100.
 */
#include "domain/staff/discount_ceiling.h"

#include <cmath>

namespace velora {

int ceilingFrom(const QList<DiscountCeilingRow>& rows) {
    if (rows.isEmpty())
        return 0;
    const DiscountCeilingRow& first = rows.first();
    if (first.allowed != 1)
        return 0;
    // NaN would fail both range tests below and reach the int cast, which is undefined for it.
    if (!first.ceilingPct || std::isnan(*first.ceilingPct))
        return 0;
    const double truncated = std::trunc(*first.ceilingPct);
    if (truncated <= 0)
        return 0;
    if (truncated >= 100)
        return 100;
    return static_cast<int>(truncated);
}

}  // namespace velora
