/*
 * Places a batch in an expiry band by its days left and words that band in Arabic. Pass the same
 * horizon to both functions, or the watch label will not describe the range used.
 */
#include "domain/inventory/expiry_band.h"

namespace velora::expiry_band {

ExpiryBand of(std::int64_t daysLeft, std::int64_t horizonDays) {
    if (daysLeft < 0)
        return ExpiryBand::expired;
    // Tested before the horizon, so 25 days left is soon even with a horizon of 20.
    if (daysLeft <= 30)
        return ExpiryBand::soon;
    if (daysLeft > horizonDays)
        return ExpiryBand::ok;
    return ExpiryBand::watch;
}

QString label(ExpiryBand band, std::int64_t horizonDays) {
    switch (band) {
        case ExpiryBand::expired:
            return QStringLiteral("منتهي");
        case ExpiryBand::soon:
            return QStringLiteral("خلال شهر");
        case ExpiryBand::ok:
            return QStringLiteral("سليم");
        case ExpiryBand::watch:
            break;
    }
    if (horizonDays == 90)
        return QStringLiteral("خلال 3 أشهر");
    // 120 reads as 4 months, while 45 falls through and reads as 45 days.
    if (horizonDays % 30 == 0)
        return QStringLiteral("خلال ") + QString::number(horizonDays / 30) +
               QStringLiteral(" أشهر");
    return QStringLiteral("خلال ") + QString::number(horizonDays) + QStringLiteral(" يوم");
}

}  // namespace velora::expiry_band
