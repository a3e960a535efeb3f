#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace velora {

// A waste record is reported pending and reviewed once:
//   pending → approved (approve: the stock leaves with one movement)
//   pending → rejected (reject: nothing moves)
// Both reviewed states are final.
enum class WasteStatus { pending, approved, rejected };

namespace waste_status {

// Every state in the order above.
const QList<WasteStatus>& values();
// "pending", "approved" or "rejected".
QString wire(WasteStatus status);
// The Arabic label ("بانتظار الموافقة", …).
QString label(WasteStatus status);
// The state of a stored text; any other text, none included, reads as
// pending.
WasteStatus fromWire(const std::optional<QString>& text);

}  // namespace waste_status

}  // namespace velora
