#pragma once

#include <QString>

#include <cstdint>
#include <limits>

namespace velora::purchase_money {

// A product of two 64-bit figures always fits here.
__extension__ typedef __int128 Wide;

// Whole-dinar arithmetic of a delivery. Quantities and prices are typed by
// hand and can be anything a 64-bit integer holds, so products and sums are
// checked: the plan refuses a figure it cannot hold (SaleFailure::imbalance,
// `subject` + ": amount out of range") instead of comparing wrapped numbers.
std::int64_t mul(std::int64_t a, std::int64_t b, const QString& subject);
std::int64_t add(std::int64_t a, std::int64_t b, const QString& subject);
std::int64_t sub(std::int64_t a, std::int64_t b, const QString& subject);

// The same operations for figures only shown on screen: held at the nearest
// bound instead of refused.
inline std::int64_t saturate(Wide value) {
    constexpr auto hi = std::numeric_limits<std::int64_t>::max();
    constexpr auto lo = std::numeric_limits<std::int64_t>::min();
    return value > hi ? hi : value < lo ? lo : static_cast<std::int64_t>(value);
}
inline std::int64_t mulSat(std::int64_t a, std::int64_t b) {
    return saturate(static_cast<Wide>(a) * b);
}
inline std::int64_t addSat(std::int64_t a, std::int64_t b) {
    return saturate(static_cast<Wide>(a) + b);
}

}  // namespace velora::purchase_money
