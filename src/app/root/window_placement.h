#pragma once

#include <QRect>
#include <QSize>

class QWidget;

namespace velora {

// Where the main window opens. It is meant for 1280 × 800 and more; on a
// screen whose free area (the screen less its task bars) holds that with
// room for the window's frame it opens at that size, centred in the free
// area; on anything smaller, down to the 1366 × 768 of the pharmacy's
// terminals and below, it opens maximised, so no part lies off screen.
struct WindowPlacement {
    QRect geometry;  // the client area; the free area itself when maximised
    bool maximised = false;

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
