#pragma once

#include <QRect>
#include <QSize>

class QWidget;

namespace velora {

// Where the main window opens: maximised on every screen. Below the size it
// is meant for (1280 × 800 with room for the window's frame, as on the
// pharmacy's 1366 × 768 terminals) no part may lie off screen; above it a
// window of that size would leave most of the screen unused. Restored, it
// takes that size centred in the free area (the screen less its task bars),
// or the free area itself where that size does not fit.
struct WindowPlacement {
    QRect geometry;  // the client area when restored
    bool maximised = true;

    friend bool operator==(const WindowPlacement&, const WindowPlacement&) = default;
};

inline constexpr QSize kMainWindowSize{1280, 800};
// What a window frame and its title bar take around the client area.
inline constexpr QSize kWindowFrameRoom{16, 40};

WindowPlacement mainWindowPlacement(const QRect& available, QSize preferred = kMainWindowSize);

// Applies the placement for the screen the window will open on (the
// primary screen); called before the window is first shown.
void placeMainWindow(QWidget* window);

}  // namespace velora
