/*
 * Chooses the main window's geometry on the primary screen's available area and applies it
 * maximised. The calculation is kept free of widgets and takes the area as an argument.
 */
#include "app/root/window_placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace velora {

WindowPlacement mainWindowPlacement(const QRect& available, QSize preferred) {
    const QSize needed = preferred + kWindowFrameRoom;
    if (available.width() < needed.width() || available.height() < needed.height()) {
        return {available, true};
    }
    QRect geometry(QPoint(0, 0), preferred);
    geometry.moveCenter(available.center());
    return {geometry, true};
}

void placeMainWindow(QWidget* window) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!window || !screen) {
        return;
    }
    const WindowPlacement placement = mainWindowPlacement(screen->availableGeometry());
    // The geometry is set before maximising, so it is the one the window returns to when restored.
    window->setGeometry(placement.geometry);
    if (placement.maximised) {
        window->setWindowState(window->windowState() | Qt::WindowMaximized);
    }
}

}  // namespace velora
