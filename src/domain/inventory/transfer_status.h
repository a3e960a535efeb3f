#pragma once

#include <QString>

#include <optional>

namespace velora {

// The state of a transfer header. A transfer is posted in one step: the
// goods leave the source and enter the destination together. `sent` is what
// two-step transfers of earlier versions left (only the outgoing legs
// written, the goods in neither warehouse); receiving completes them.
//   posted                    final
//   sent → received (receive) final
enum class TransferStatus { posted, sent, received };

namespace transfer_status {

// "posted", "sent" or "received".
QString wire(TransferStatus status);
// "sent" and "received" read as themselves; every other text, none
// included, as posted.
TransferStatus fromWire(const std::optional<QString>& text);

}  // namespace transfer_status

}  // namespace velora
