#pragma once

#include <QString>

namespace velora {

// A stock count is open until it is posted; there is no other state.
enum class StocktakeStatus { open, posted };

namespace stocktake_status {

// "open" or "posted".
QString wire(StocktakeStatus status);
// "posted" is posted; every other text, none included, reads as open.
StocktakeStatus fromWire(const QString& text);

}  // namespace stocktake_status

}  // namespace velora
