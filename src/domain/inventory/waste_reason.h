#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace velora {

// Why stock is written off, in the order every list, chip row and filter
// shows them. `recall` and `coldChain` are the losses the supplier may make
// good.
enum class WasteReason { expired, storageDamage, breakage, recall, coldChain };

namespace waste_reason {

// Every reason in the order above.
const QList<WasteReason>& values();
// The stored `reason` text ("storage_damage", …).
QString wire(WasteReason reason);
// The Arabic label ("تلف تخزين", …).
QString label(WasteReason reason);
// The reason of a stored text; any other text, none included, reads as
// storage damage.
WasteReason fromWire(const std::optional<QString>& text);

}  // namespace waste_reason

}  // namespace velora
