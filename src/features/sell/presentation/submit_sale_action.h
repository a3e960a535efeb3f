#pragma once

#include "domain/sale/posted_sale.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QRect;
class QWidget;

namespace velora {

class ProviderContainer;

// The complete-sale action of the sell screens ("إتمام البيع"): runs the
// checkout and, while `screen` is still shown, replaces the snack bars of its
// window with the outcome (a posted sale's number and total, or the refusal
// on the warning colour).
QCoro::Task<std::optional<PostedSale>> submitSale(ProviderContainer& container, QWidget* screen);

// Keeps the snack bars of `owner`'s window off a part of it: the bill's total
// and its button. `area` gives that part in `owner`'s coordinates (all of
// `owner` when empty). A snack bar that would cover it, while `owner` is
// shown, moves beside it when there is room there at the same height, else
// just above it. It follows the window, the owner and the bar as they move.
void keepSnackBarsOff(QWidget* owner, std::function<QRect()> area = {});

}  // namespace velora
