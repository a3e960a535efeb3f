/*
 * Gives a child widget the whole area, less the on-screen keyboard's height while a text field has
 * the focus. Focus changes arrive in evaluate() and keyboard changes in readInputMethod() or
 * setKeyboardInset(). They update the stored state and leave the geometry to place(), which a
 * resize also calls.
 */
#include "app/kit/keyboard_inset_guard.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QGuiApplication>
#include <QInputMethod>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTimer>

namespace velora {

KeyboardInsetGuard::KeyboardInsetGuard(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("keyboardInsetGuard"));
    // The connection ends with the guard.
    m_focusConnection = connect(qApp, &QApplication::focusChanged, this, [this] { evaluate(); });
    if (QInputMethod* im = QGuiApplication::inputMethod()) {
        connect(im, &QInputMethod::keyboardRectangleChanged, this, [this] { readInputMethod(); });
        connect(im, &QInputMethod::visibleChanged, this, [this] { readInputMethod(); });
    }
}

KeyboardInsetGuard::~KeyboardInsetGuard() {
    // Focus moves while the children are torn down; stop listening first.
    disconnect(m_focusConnection);
}

// The guard owns its child: a replaced one is deleted once control returns to the event loop, and
// null leaves the guard empty.
void KeyboardInsetGuard::setChild(QWidget* child) {
    if (m_child && m_child != child) {
        m_child->deleteLater();
    }
    m_child = child;
    if (child) {
        child->setParent(this);
        // setParent() hides a widget, so it has to be shown again.
        child->show();
    }
    place();
}

bool KeyboardInsetGuard::isTextField(const QWidget* widget) {
    // The focus may sit on an inner part of a field, so the parents are searched too. The nearest
    // field decides, a read-only one counts as none, and the search stops at the window. Null
    // gives false.
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto* edit = qobject_cast<const QLineEdit*>(w)) {
            return !edit->isReadOnly();
        }
        if (auto* edit = qobject_cast<const QTextEdit*>(w)) {
            return !edit->isReadOnly();
        }
        if (auto* edit = qobject_cast<const QPlainTextEdit*>(w)) {
            return !edit->isReadOnly();
        }
        if (auto* spin = qobject_cast<const QAbstractSpinBox*>(w)) {
            return !spin->isReadOnly();
        }
        if (w->isWindow()) {
            break;
        }
    }
    return false;
}

void KeyboardInsetGuard::setKeyboardInset(int inset) {
    // From here on the input method's own reports are ignored for this guard.
    m_insetFixed = true;
    if (inset != m_inset) {
        m_inset = inset;
        place();
    }
}

void KeyboardInsetGuard::readInputMethod() {
    if (m_insetFixed) {
        return;
    }
    QInputMethod* im = QGuiApplication::inputMethod();
    const int inset =
        im && im->isVisible() ? static_cast<int>(im->keyboardRectangle().height()) : 0;
    if (inset != m_inset) {
        m_inset = inset;
        place();
    }
}

void KeyboardInsetGuard::evaluate() {
    const bool focused = isTextField(QApplication::focusWidget());
    // Moving from one text field to another changes nothing, so the child is not laid out again.
    if (focused == m_textFieldFocused) {
        return;
    }
    m_textFieldFocused = focused;
    place();
}

void KeyboardInsetGuard::place() {
    if (!m_child) {
        return;
    }
    // Limited to the guard's height so that the child's never turns negative: an inset of 400 in a
    // height of 300 leaves 0, an inset of 120 leaves 180.
    const int bottom = m_textFieldFocused ? std::min(m_inset, height()) : 0;
    m_child->setGeometry(0, 0, width(), height() - bottom);
}

void KeyboardInsetGuard::resizeEvent(QResizeEvent* event) {
    place();
    QWidget::resizeEvent(event);
}

void KeyboardInsetGuard::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!m_evaluatedOnce) {
        m_evaluatedOnce = true;
        // Catches a focus that was set before the guard began to listen. It waits for the event
        // loop, and is dropped if the guard is destroyed first.
        QTimer::singleShot(0, this, [this] { evaluate(); });
    }
}

}  // namespace velora
