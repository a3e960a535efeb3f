#pragma once

#include <functional>

class QWidget;

namespace velora {

// Runs `apply` at once and again whenever the display scale changes for
// `widget` (DisplayScaler's ScaleChange event), for as long as the widget
// lives: where a part keeps lengths that dp() gave it (layout margins and
// spacings, fixed sizes).
void onDisplayScale(QWidget* widget, std::function<void()> apply);

}  // namespace velora
