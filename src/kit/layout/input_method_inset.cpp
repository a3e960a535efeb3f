/*
 * Tracks one number, the current keyboard height, from the platform input method's signals or from
 * a value fixed by hand. Both sources go through set(), which stores the value before it signals,
 * so a listener that calls value() sees the new one.
 */
#include "kit/layout/input_method_inset.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QRectF>

namespace velora {

InputMethodInset::InputMethodInset(QObject* parent) : QObject(parent) {
    if (QInputMethod* im = QGuiApplication::inputMethod()) {
        connect(im, &QInputMethod::keyboardRectangleChanged, this, [this] { readInputMethod(); });
        connect(im, &QInputMethod::visibleChanged, this, [this] { readInputMethod(); });
    }
}

void InputMethodInset::fix(int inset) {
    // The flag is never cleared, so later keyboard signals are ignored, while another call to
    // fix() still takes effect.
    m_fixed = true;
    set(inset);
}

void InputMethodInset::readInputMethod() {
    if (m_fixed) {
        return;
    }
    QInputMethod* im = QGuiApplication::inputMethod();
    set(im && im->isVisible() ? static_cast<int>(im->keyboardRectangle().height()) : 0);
}

void InputMethodInset::set(int inset) {
    if (inset != m_inset) {
        m_inset = inset;
        emit changed(inset);
    }
}

}  // namespace velora
