#pragma once

#include <functional>

namespace velora {

// The system's selection-click feedback (a short tick or vibration) that a
// PIN-pad key gives when pressed. A desktop has none, so by default it does
// nothing; a platform with one installs its handler at start-up, and tests
// count the clicks.
void selectionClick();
void setSelectionClickHandler(std::function<void()> handler);

}  // namespace velora
