/*
 * Stores a new display scale and announces it, staying silent when the normalised percentage is
 * already current.
 */
#include "kit/theme/display_scale.h"

#include "core/display/display_preferences.h"

namespace velora {

DisplayScale& DisplayScale::instance() {
    static DisplayScale* scale = new DisplayScale();  // lives for the process
    return *scale;
}

void DisplayScale::setPercent(int percent) {
    const int normalised = normaliseDisplayScale(percent);
    if (normalised == s_percent) {
        return;
    }
    // Both values are set before the signal, so slots calling dp() get the new scale.
    s_percent = normalised;
    s_factor = normalised / 100.0;
    emit instance().changed(normalised);
}

}  // namespace velora
