#pragma once

#include <QEvent>

#include "kit/layout/single_child_host.h"

namespace velora {

// Enlarges the whole interface by the per-device display scale (100, 110 or
// 125 %; anything else is 100). Every length and font of the kit goes
// through dp(), so the scaler sets the process-wide scale and then makes
// every widget of the application measure and paint again: each gets a
// DisplayScaler::ScaleChange event (parts that keep lengths, such as layout
// margins, refresh them there), its geometry is invalidated and it is
// repainted. The child fills the scaler; scopes below it see their size
// divided by the scale, so a 125 % interface is laid out on a screen 0.8
// times as large and drawn 1.25 times larger. At 100 nothing is touched.
class DisplayScaler : public SingleChildHost {
    Q_OBJECT
public:
    static const QEvent::Type ScaleChange;

    explicit DisplayScaler(int percent = 100, QWidget* parent = nullptr);

    // Normalises and applies the scale at once.
    void setScale(int percent);
    int scale() const;

    // Sends ScaleChange to every widget and relayouts them all.
    static void refreshAll();
};

}  // namespace velora
