#pragma once

#include <functional>

class QWidget;

namespace velora {

class OverlayRoute;
class ProviderContainer;

// Hands this terminal's open shift over, with an optional count and, for a
// difference, a written reason; then shows the hand-over receipt. `done`
// gets true when the shift was handed over here and the receipt confirmed,
// false otherwise. Nothing is shown while the active bill still holds lines:
// the person is sent back to it and `done` gets false. Returns the route of
// the dialog, or null when none was shown.
OverlayRoute* showCloseShiftDialog(QWidget* context, ProviderContainer& container,
                                   std::function<void(bool)> done = {});

// Every way of ending the shift: first the question about each open bill
// that holds lines, in every tab (the open-bills resolver), then, once none
// is left, the close-shift dialog. `done` gets true when the shift was
// closed, false when the person went back to selling, closed the dialog, or
// the calling screen went away.
void endShift(QWidget* context, ProviderContainer& container, std::function<void(bool)> done = {});

}  // namespace velora
