#pragma once

#include <functional>

class QRect;
class QWidget;

namespace velora {

// Keeps the snack bars of `owner`'s window off a part of it (a bill's total
// and its button). `area` gives that part in `owner`'s coordinates (all of
// `owner` when empty). A snack bar that would cover it, while `owner` is
// shown, moves beside it when there is room there at the same height, else
// just above it, and the overlay's input mask moves with it. It follows the
// window, the owner and the bar as they move, and lives as long as `owner`.
void keepSnackBarsOff(QWidget* owner, std::function<QRect()> area = {});

}  // namespace velora
