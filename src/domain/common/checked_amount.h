#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>

namespace velora {

// Sums and differences of whole-dinar amounts that never wrap: none (or an
// AmountOverflow from the throwing forms) when the exact result does not fit
// in 64 bits. Figures that are added up from many rows, or from rows that
// arrived from elsewhere, go through these.
namespace checked {

inline std::optional<std::int64_t> add(std::int64_t a, std::int64_t b) {
    std::int64_t r = 0;
    if (__builtin_add_overflow(a, b, &r))
        return std::nullopt;
    return r;
}

inline std::optional<std::int64_t> sub(std::int64_t a, std::int64_t b) {
    std::int64_t r = 0;
    if (__builtin_sub_overflow(a, b, &r))
        return std::nullopt;
    return r;
}

inline std::optional<std::int64_t> neg(std::int64_t a) {
    return sub(0, a);
}

// An optional operand stays none.
inline std::optional<std::int64_t> add(std::optional<std::int64_t> a,
                                       std::optional<std::int64_t> b) {
    if (!a || !b)
        return std::nullopt;
    return add(*a, *b);
}

inline std::optional<std::int64_t> sub(std::optional<std::int64_t> a,
                                       std::optional<std::int64_t> b) {
    if (!a || !b)
        return std::nullopt;
    return sub(*a, *b);
}

}  // namespace checked

// An amount that does not fit in 64 bits.
class AmountOverflow : public std::overflow_error {
public:
    AmountOverflow() : std::overflow_error("amount out of range") {}
};

namespace checked {

// The value, or AmountOverflow when there is none.
inline std::int64_t require(std::optional<std::int64_t> value) {
    if (!value)
        throw AmountOverflow();
    return *value;
}

}  // namespace checked

}  // namespace velora
