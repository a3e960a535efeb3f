#pragma once

#include "support/wait.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMainWindow>
#include <QTest>

#include <memory>

#include "kit/modal/pos_modal.h"
#include "kit/overlay/overlay_host.h"
#include "kit/overlay/overlay_route.h"

namespace velora::modal_test {

// A main window of a given size with a plain screen in it, shown on the
// offscreen platform.
inline std::unique_ptr<QMainWindow> window(int width, int height) {
    auto w = std::make_unique<QMainWindow>();
    auto* screen = new QWidget();
    screen->setObjectName(QStringLiteral("screenBelow"));
    w->setCentralWidget(screen);
    w->resize(width, height);
    w->show();
    w->activateWindow();
    QCoreApplication::processEvents();
    return w;
}

// Runs what the event loop has queued (results are delivered from there).
inline void drain() {
    velora::testing::drainEvents();
}

// The open route's page laid out and its transition at rest.
inline void settle(OverlayRoute* route) {
    if (route) {
        route->settle();
        QCoreApplication::processEvents();
    }
}

}  // namespace velora::modal_test
