#pragma once

#include <qcoro/qcorotask.h>

class QWidget;

namespace velora {

class ProviderContainer;

// Posts the purchase form from a buy screen and tells the outcome in the
// screen's snack bars: the posted line (and the cost variance after it), the
// refusal, or, when the supplier's paper number is already posted, the
// question whether this delivery is a further part of it. Nothing touches
// the screen once it is gone.
QCoro::Task<> submitPurchase(QWidget* screen, ProviderContainer& container,
                             bool continuesSupplierDoc = false);

}  // namespace velora
