/*
 * Hosts a widget in a layout scope of a chosen size for the page tests, runs its pending layout,
 * and turns what it paints into images.
 */
#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

#include "kit/layout/pos_layout_scope.h"
#include "support/test_dirs.h"

namespace velora::page_test {

// A part inside a layout scope of `width` × `height` logical pixels, laid out
// and shown offscreen.
struct Scoped {
    explicit Scoped(QWidget* part, int width = 1280, int height = 800) : child(part) {
        scope.setChild(part);
        scope.resize(width, height);
        scope.show();
        settle();
    }
    void resize(int width, int height = 800) {
        scope.resize(width, height);
        settle();
    }
    // Handling one event can post another, as when a new size makes a child lay itself out, so one
    // pass may not be enough.
    static void settle() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }
    PosLayoutScope scope;
    QWidget* child;
};

inline QImage grab(QWidget& widget) {
    return widget.grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

inline void save(QWidget& widget, const QString& area, const QString& name) {
    const QString dir = velora::testing::testBuildDir() + QStringLiteral("/screens/") + area;
    QDir().mkpath(dir);
    // ASSERT_TRUE needs a void function and leaves only save(); the calling test carries on.
    ASSERT_TRUE(widget.grab().save(dir + QLatin1Char('/') + name));
}

}  // namespace velora::page_test
