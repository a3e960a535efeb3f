/*
 * Turns the two stock-count states into stored text and back, matching only the exact text
 * "posted" and letting open be the fallback both ways.
 */
#include "domain/inventory/stocktake_status.h"

namespace velora::stocktake_status {

QString wire(StocktakeStatus status) {
    return status == StocktakeStatus::posted ? QStringLiteral("posted") : QStringLiteral("open");
}

StocktakeStatus fromWire(const QString& text) {
    return text == QLatin1String("posted") ? StocktakeStatus::posted : StocktakeStatus::open;
}

}  // namespace velora::stocktake_status
