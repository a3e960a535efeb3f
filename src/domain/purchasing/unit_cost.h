#pragma once

#include <QString>

#include <cstdint>

namespace velora {

// A purchase cost quote: `costIqd` buys `units` pieces (at least 1). The last
// purchase price covers the posted line's unit factor, a batch or shortage
// cost one piece, a reference cost one box, a cost typed for a new product
// one strip.
struct UnitCost {
    std::int64_t costIqd = 0;
    std::int64_t units = 1;

    // The cost of `unitPieces` pieces at this rate, to the nearest dinar
    // (halves up).
    std::int64_t scaledTo(std::int64_t unitPieces) const {
        const std::int64_t covered = units < 1 ? 1 : units;
        if (covered == 1 && unitPieces == 1)
            return costIqd;
        return (costIqd * unitPieces + covered / 2) / covered;
    }

    // "UnitCost(12000 / 10)".
    QString toString() const {
        return QStringLiteral("UnitCost(") + QString::number(costIqd) + QStringLiteral(" / ") +
               QString::number(units) + QLatin1Char(')');
    }

    bool operator==(const UnitCost&) const = default;
};

}  // namespace velora
