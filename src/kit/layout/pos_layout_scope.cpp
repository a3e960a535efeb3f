/*
 * Keeps a layout value in step with a widget's size and the display scale, and lets any widget
 * below find it by walking up its parents. Resizes and scale changes both end in recompute(),
 * which signals only a real difference. The two static lookups share that walk and fall back to
 * the screen when it finds no scope.
 */
#include "kit/layout/pos_layout_scope.h"

#include <QGuiApplication>
#include <QScreen>

#include "core/utils/logger.h"
#include "kit/theme/display_scale.h"

namespace velora {

namespace {

const Logger& layoutScopeLog() {
    static const Logger logger(QStringLiteral("layout"));
    return logger;
}

}  // namespace

PosLayoutScope::PosLayoutScope(QWidget* parent) : SingleChildHost(parent) {
    setObjectName(QStringLiteral("posLayoutScope"));
    connect(&DisplayScale::instance(), &DisplayScale::changed, this, [this] { recompute(); });
    // Gives the scope a layout from its initial size, before any resize event arrives.
    recompute();
}

void PosLayoutScope::resizeEvent(QResizeEvent* event) {
    SingleChildHost::resizeEvent(event);
    recompute();
}

void PosLayoutScope::recompute() {
    const qreal s = DisplayScale::factor();
    // A real width of 1500 at a factor of 1.25 becomes 1200 logical pixels, which counts as
    // desktop.
    const PosLayout next(QSizeF(width() / s, height() / s));
    if (next == m_layout) {
        return;
    }
    // Stored before the signal, so a listener that asks layout() gets the same value it was sent.
    m_layout = next;
    emit changed(m_layout);
}

PosLayoutScope* PosLayoutScope::nearest(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto* scope = qobject_cast<PosLayoutScope*>(const_cast<QWidget*>(w))) {
            return scope;
        }
        // Tested after the cast, so a scope that is itself a window is still found.
        if (w->isWindow()) {
            break;  // a window above the shell does not share its layout
        }
    }
    return nullptr;
}

PosLayout PosLayout::of(const QWidget* widget) {
    if (PosLayoutScope* scope = PosLayoutScope::nearest(widget)) {
        return scope->layout();
    }
    layoutScopeLog().log(
        LogLevel::Warning,
        QStringLiteral("PosLayout::of without a scope above; using the screen's layout"),
        widget ? widget->objectName() : QStringLiteral("no widget"));
    return resolve(widget);
}

PosLayout PosLayout::resolve(const QWidget* widget) {
    if (PosLayoutScope* scope = PosLayoutScope::nearest(widget)) {
        return scope->layout();
    }
    // A null widget, or one without a screen, uses the primary screen. With no screen at all the
    // size stays invalid, which the width limits treat as a phone.
    const QScreen* screen = widget ? widget->screen() : nullptr;
    if (!screen) {
        screen = QGuiApplication::primaryScreen();
    }
    const QSizeF size = screen ? QSizeF(screen->size()) : QSizeF();
    const qreal s = DisplayScale::factor();
    return PosLayout(size / s);
}

}  // namespace velora
