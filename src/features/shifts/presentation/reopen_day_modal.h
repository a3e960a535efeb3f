#pragma once

#include <qcoro/qcorotask.h>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace velora {

class OverlayRoute;
class ProviderContainer;

// Asks the owner for the written reason of reopening the sealed `date`,
// with the date typed back as a confirmation. Answers the trimmed reason, or
// none when closed without confirming. Someone who may not reopen sees one
// locked row and only a close button. `reportLabel` is "Z-" + the date.
// Returns the dialog's route (null without a context).
OverlayRoute* showReopenDayModal(QWidget* context, ProviderContainer& container, QString date,
                                 QString reportLabel,
                                 std::function<void(std::optional<QString>)> onResult);
QCoro::Task<std::optional<QString>> showReopenDayModal(QWidget* context,
                                                       ProviderContainer& container, QString date,
                                                       QString reportLabel);

}  // namespace velora
