/*
 * Works out how a line's pieces are shown and counted in the unit they were sold in. The label and
 * the count both take the factor from knownFactor, so neither can divide by zero.
 */
#include "data/documents/receipt_data.h"

#include "domain/common/iqd.h"

namespace velora {

std::optional<std::int64_t> ReceiptLine::knownFactor() const {
    if (unitFactor && *unitFactor > 0 && unitName) {
        return unitFactor;
    }
    return std::nullopt;
}

QString ReceiptLine::quantityLabel() const {
    static const QString kTimes = QStringLiteral(" × ");
    if (const auto factor = knownFactor()) {
        if (quantity % *factor == 0) {
            return Iqd::grouped(quantity / *factor) + QLatin1Char(' ') + *unitName + kTimes +
                   Iqd::grouped(unitPriceIqd);
        }
        return Iqd::grouped(quantity) + QLatin1Char('/') + Iqd::grouped(*factor) +
               QLatin1Char(' ') + *unitName;
    }
    return Iqd::grouped(quantity) + kTimes + Iqd::grouped(unitPriceIqd);
}

std::int64_t ReceiptLine::unitCount() const {
    if (const auto factor = knownFactor(); factor && quantity % *factor == 0) {
        return quantity / *factor;
    }
    // With a 10-piece unit, 20 pieces count as 2 but 15 count as 15.
    return quantity;
}

std::int64_t ReceiptData::unitCount() const {
    std::int64_t n = 0;
    for (const ReceiptLine& line : lines) {
        // Units and loose pieces are added alike: a line of 2 boxes and a line of 15 pieces give
        // 17.
        n += line.unitCount();
    }
    return n;
}

}  // namespace velora
