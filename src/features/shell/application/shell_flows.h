#pragma once

#include "domain/sale/cart_state.h"

#include <qcoro/qcorotask.h>
#include <QString>

#include <functional>

namespace velora {

class ProviderContainer;

// The shell's moves that ask first: each question is asked through the
// screen that started the move (the dialog is the caller's), and nothing
// changes unless it answers yes.
namespace shell_flows {

// Back to the launcher. From the sell page with lines in the cart, only once
// `confirmLeave` (asked with the cart) answers yes; from anywhere else at
// once. The active destination and the cart stay as they are.
QCoro::Task<> goHome(ProviderContainer* container,
                     std::function<QCoro::Task<bool>(CartState)> confirmLeave);

// Closes the bill `id`, once `confirmClose` (asked with its lines) answers
// yes; a bill that is neither active nor parked closes without a question.
QCoro::Task<> closeBill(ProviderContainer* container, QString id,
                        std::function<QCoro::Task<bool>(CartState)> confirmClose);

// The end of the shift: `showHandOver` runs once the open bills are settled
// (`settling` answers true).
QCoro::Task<> settleShift(QCoro::Task<bool> settling, std::function<void()> showHandOver);

}  // namespace shell_flows

}  // namespace velora
