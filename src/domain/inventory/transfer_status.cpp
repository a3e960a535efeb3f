/*
 * Converts a transfer's state to its stored text and back, with posted as the fallback in both
 * directions.
 */
#include "domain/inventory/transfer_status.h"

namespace velora::transfer_status {

QString wire(TransferStatus status) {
    switch (status) {
        case TransferStatus::sent:
            return QStringLiteral("sent");
        case TransferStatus::received:
            return QStringLiteral("received");
        // Leaves the switch so that posted shares the final return with any value outside the
        // enum.
        case TransferStatus::posted:
            break;
    }
    return QStringLiteral("posted");
}

TransferStatus fromWire(const std::optional<QString>& text) {
    // An empty optional equals no string, so an absent text needs no check of its own and falls
    // through to posted.
    if (text == QStringLiteral("sent"))
        return TransferStatus::sent;
    if (text == QStringLiteral("received"))
        return TransferStatus::received;
    return TransferStatus::posted;
}

}  // namespace velora::transfer_status
