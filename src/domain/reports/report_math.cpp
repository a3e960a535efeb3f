/*
 * Integer arithmetic behind report percentages and strip counts. Margins are rounded as whole
 * tenths of a percent, and the text functions turn the value back into tenths, so the digits shown
 * match the rounding.
 */
#include "domain/reports/report_math.h"

#include "domain/common/round_div.h"

#include <cmath>

namespace velora::reports {

std::optional<double> marginOf(std::int64_t part, std::int64_t whole) {
    if (whole == 0)
        return std::nullopt;
    return static_cast<double>(roundDiv(part * 1000, whole)) / 10.0;
}

QString percentNumberText(double percent) {
    // The value is a whole number of tenths; read it back as one.
    const long long tenths = std::llround(percent * 10.0);
    // The sign is split off first because the whole part can be 0: -4 tenths gives 0 and 4, and
    // the text is still "-0.4".
    const long long whole = (tenths < 0 ? -tenths : tenths) / 10;
    const long long decimal = (tenths < 0 ? -tenths : tenths) % 10;
    return (tenths < 0 ? QStringLiteral("-") : QString()) + QString::number(whole) +
           QLatin1Char('.') + QString::number(decimal);
}

QString marginLabel(const std::optional<double>& percent) {
    if (!percent)
        return QStringLiteral("—");
    return percentNumberText(*percent) + QLatin1Char('%');
}

std::int64_t stripsTruncated(std::int64_t pieces, std::int64_t perStrip) {
    if (perStrip <= 1)
        return pieces;
    return (pieces + perStrip / 2) / perStrip;
}

std::int64_t stripsNearest(std::int64_t pieces, std::int64_t perStrip) {
    if (perStrip <= 1)
        return pieces;
    if (pieces >= 0)
        return (pieces + perStrip / 2) / perStrip;
    // Rounding the positive amount and negating it mirrors the other side: -25 at 10 a strip
    // becomes -(30 / 10) = -3.
    return -((-pieces + perStrip / 2) / perStrip);
}

}  // namespace velora::reports
