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

// Pieces as whole strips of `perStrip` (read as 1 below 1), a half strip
// rounding up in a division that truncates toward zero: 25 → 3 and 24 → 2 at
// 10 a strip, but −7 → 0 (−2 / 10). The profit and best-seller reports count
// so.
std::int64_t stripsTruncated(std::int64_t pieces, std::int64_t perStrip);
// Pieces as the nearest whole strip, halves away from zero on both sides:
// 25 → 3, −25 → −3, 24 → 2, −4 → 0 at 10 a strip. The stock movement report
// counts so.
std::int64_t stripsNearest(std::int64_t pieces, std::int64_t perStrip);

}  // namespace velora::reports
