#pragma once

#include "features/inventory/application/transfers_view.h"

#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace velora {

class OverlayRoute;

// What the send dialog returns: the note, trimmed ("" when none was typed).
struct TransferSendResult {
    QString note;
};

// "تنفيذ النقل": the route, the figures and an optional note. Calls
// `onResult` with the note through "نقل الآن", none when dismissed. Writes
// nothing.
OverlayRoute* showSendTransferDialog(
    QWidget* context, TransferSendConfirm send,
    std::function<void(std::optional<TransferSendResult>)> onResult);

// "تأكيد استلام نقل": the transfer and what it carried. Calls `onResult`
// with true through the receive button, none when dismissed. Writes nothing.
OverlayRoute* showReceiveTransferDialog(QWidget* context, TransferReceiveConfirm receive,
                                        std::function<void(std::optional<bool>)> onResult);

}  // namespace velora
