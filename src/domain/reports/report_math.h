#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace velora::reports {

// A part of a whole in percent with one decimal: part / whole × 1000 rounded
// to the nearest integer (halves away from zero), then divided by 10; none
// when the whole is 0. (1, 16) → 6.3, (−1, 16) → −6.3.
std::optional<double> marginOf(std::int64_t part, std::int64_t whole);

// A one-decimal percentage in its shortest form: "12.3",
// "25.0", "-4.5".
QString percentNumberText(double percent);

// The same followed by "%", or "—" when there is none.
QString marginLabel(const std::optional<double>& percent);

}  // namespace velora::reports
