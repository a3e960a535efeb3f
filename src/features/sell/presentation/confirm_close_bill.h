#pragma once

#include "domain/sale/cart_state.h"

#include <qcoro/qcorotask.h>

class QWidget;

namespace velora {

// Asks before a bill with lines is closed from its tab: true at once for an
// empty cart; otherwise true only for "إغلاق الفاتورة" (false for "تراجع"
// and when the dialog is dismissed).
QCoro::Task<bool> confirmCloseBill(QWidget* context, CartState cart);

// The dialog's message: "<units> وحدة · <lines> مادة لم تُرحَّل بعد".
QString closeBillMessage(const CartState& cart);

}  // namespace velora
