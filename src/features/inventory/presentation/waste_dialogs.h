#pragma once

#include "features/inventory/application/damaged_page_view.h"

#include <qcoro/qcorotask.h>

#include <optional>

class QWidget;

namespace velora {

class ProviderContainer;

// "تسجيل تالف": find a batch with stock by typing or scanning, say how much
// of it is lost, in which level, why, with an optional note. Resolves to the
// draft through "تسجيل", none when closed. Writes nothing.
//
// Keys: the search takes the focus; Down and Up walk the batches found,
// Enter chooses one; Tab goes through the quantity, the reason chips and the
// note; Enter in the quantity reports.
QCoro::Task<std::optional<WasteDraft>> showWasteReportDialog(QWidget* context,
                                                             ProviderContainer& container,
                                                             std::optional<WasteScan> scan);

// "مراجعة تالف": a second person holding the right, never the reporter,
// picks themself and types their PIN on this device. Resolves to the
// decision once the PIN held, none when closed. Writes nothing.
//
// Keys: arrows pick the approver, the PIN takes the focus, Enter approves.
QCoro::Task<std::optional<WasteDecision>> showWasteReviewDialog(QWidget* context,
                                                                ProviderContainer& container,
                                                                WasteRecord record);

}  // namespace velora
