#pragma once

#include <cstdint>
#include <limits>

namespace velora {

// The quotient of two whole numbers rounded to the nearest integer, halves
// away from zero (7 / 2 → 4, −7 / 2 → −4, 1 / 3 → 0), and 0 when the divisor
// is 0. Every average, share and margin of the reports rounds through here,
// in integers only: a percentage with one decimal is roundDiv(part * 1000,
// whole) tenths.
constexpr std::int64_t roundDiv(std::int64_t a, std::int64_t b) {
    if (b == 0)
        return 0;
    if (b == -1)  // the one quotient that can leave the range: INT64_MIN / -1
        return a == std::numeric_limits<std::int64_t>::min()
                   ? std::numeric_limits<std::int64_t>::max()
                   : -a;
    const std::int64_t q = a / b;
    const std::int64_t r = a % b;
    // Magnitudes in unsigned arithmetic, where INT64_MIN has one too.
    const auto magnitude = [](std::int64_t v) {
        return v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
    };
    const std::uint64_t absR = magnitude(r);
    const std::uint64_t absB = magnitude(b);
    if (absR >= absB - absR)  // the remainder is at least half the divisor
        return q + (((a < 0) == (b < 0)) ? 1 : -1);
    return q;
}

}  // namespace velora
