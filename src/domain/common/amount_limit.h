#pragma once

#include <cstdint>

namespace velora {

// The largest price, line or bill the counter takes, and the largest figure a
// money field accepts: a trillion dinars.
inline constexpr std::int64_t kMaxMoneyIqd = 1'000'000'000'000;

}  // namespace velora
