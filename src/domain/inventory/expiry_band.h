#pragma once

#include <QString>

#include <cstdint>

namespace velora {

// Where a batch stands against its expiry date and the pharmacy's warning
// horizon (in days). The 30 days of `soon` are fixed; with a horizon of 30 or
// less nothing is under watch.
enum class ExpiryBand { expired, soon, watch, ok };

namespace expiry_band {
// expired below 0 days left, soon up to 30, ok beyond the horizon, watch between.
ExpiryBand of(std::int64_t daysLeft, std::int64_t horizonDays);
// "منتهي", "خلال شهر", "سليم"; watch reads "خلال 3 أشهر" at the horizon of 90,
// otherwise "خلال " + the months + " أشهر" for a horizon that divides by 30,
// else "خلال " + the days + " يوم".
QString label(ExpiryBand band, std::int64_t horizonDays);
}  // namespace expiry_band

}  // namespace velora
