#pragma once

#include <cstdint>
#include <vector>

namespace velora {

// Discounts at the counter are whole IQD in steps of 250 and never larger
// than what they discount. An invoice discount is not stored as such: it is
// spread over the lines, so every posted line carries its own discount and
// the invoice discount is their sum.
//
// Where these functions round a quotient they do so in double precision,
// halves away from zero, as the counter has always done; the whole-number
// steps (floors to 250, the correction walk) stay in integers.

// Each line's share of `discount`, given each line's gross (quantity × unit
// price, before any discount), in line order. Lines with a gross of 0 or less
// take no part. The shares sum to the smaller of the discount and the sum of
// the positive grosses, and none is above its gross; only the last cent-like
// remainder below 250 can leave a share that is not a multiple of 250.
std::vector<std::int64_t> invoiceDiscountShares(std::int64_t discount,
                                                const std::vector<std::int64_t>& grosses);

// `amount` rounded to the 250 step (125 up, 124 down), and floored to the
// step when the rounded value would exceed `cap`; 0 when either is below 1.
std::int64_t roundDiscount(std::int64_t amount, std::int64_t cap);

// roundDiscount with the subtotal as cap, except that a typed amount within
// the ceiling (whole percent of the subtotal) that would round above it is
// floored to the step instead. The caller limits `amount` to 0..subtotal.
std::int64_t roundDiscountWithin(std::int64_t amount, std::int64_t ceilingPct,
                                 std::int64_t subtotal);

// The invoice-wide value of `percent`: each line's percentage rounded on its
// own with roundDiscount, capped at its gross, summed.
std::int64_t percentDiscount(const std::vector<std::int64_t>& grosses, std::int64_t percent);

}  // namespace velora
