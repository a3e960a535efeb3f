#pragma once

#include "core/providers/provider_container.h"
#include "domain/sale/cart_state.h"

#include <qcoro/qcorotask.h>
#include <QWidget>

namespace velora {

// Back to the launcher. From the sell page with lines in the cart it asks
// first (confirmLeaveToHome) and changes nothing unless the answer is yes;
// from anywhere else it never asks. The active destination and the cart stay
// as they are, so leaving the launcher again finds the same page and bill.
// `context` is the screen asking (the dialog opens over its window).
QCoro::Task<> goHome(QWidget* context, ProviderContainer* container);

// The dialog that asks whether to leave an unfinished bill for the launcher:
// true for "رجوع إلى الرئيسية", false for "البقاء هنا" and when it is
// dismissed.
QCoro::Task<bool> confirmLeaveToHome(QWidget* context, CartState cart);

}  // namespace velora
