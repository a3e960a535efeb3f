#pragma once

#include "domain/purchasing/purchase_records.h"

#include <qcoro/qcorotask.h>

#include <optional>

class QWidget;

namespace velora {

class ProviderContainer;

// The twelve newest posted purchases to review or enter again; completes with
// the one picked, or none when the dialog is closed.
QCoro::Task<std::optional<PastPurchase>> showPastLists(QWidget* context,
                                                       ProviderContainer& container);

}  // namespace velora
