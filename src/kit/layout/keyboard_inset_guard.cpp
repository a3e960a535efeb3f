/*
 * Combines two inputs, whether an editable text field has the focus and how tall the keyboard is,
 * into the rectangle left for the child. A change in either one leads to placeChild(), and
 * childRect() works the result out from the current state. An inset that arrives without a focused
 * field is therefore kept and counts as soon as one gains the focus.
 */
#include "kit/layout/keyboard_inset_guard.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTimer>

#include "kit/layout/input_method_inset.h"

namespace velora {

KeyboardInsetGuard::KeyboardInsetGuard(QWidget* parent)
    : SingleChildHost(parent), m_inset(new InputMethodInset(this)) {
    setObjectName(QStringLiteral("keyboardInsetGuard"));
    // The connection ends with the guard.
    m_focusConnection = connect(qApp, &QApplication::focusChanged, this, [this] { evaluate(); });
    connect(m_inset, &InputMethodInset::changed, this, [this] { placeChild(); });
}

KeyboardInsetGuard::~KeyboardInsetGuard() {
    // Focus moves while the children are torn down; stop listening first.
    disconnect(m_focusConnection);
}

// Walks up from the widget, and the nearest recognised field decides, so a read-only one ends the
// search with false. The walk stops at the window, and a null widget gives false.
bool KeyboardInsetGuard::isTextField(const QWidget* widget) {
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
    m_inset->fix(inset);
}

int KeyboardInsetGuard::keyboardInset() const {
    return m_inset->value();
}

void KeyboardInsetGuard::evaluate() {
    const bool focused = isTextField(QApplication::focusWidget());
    if (focused == m_textFieldFocused) {
        return;
    }
    m_textFieldFocused = focused;
    placeChild();
}

QRect KeyboardInsetGuard::childRect() const {
    // Capped at the guard's own height so the child's height cannot go negative: a height of 600
    // with an inset of 250 leaves 350, with 700 it leaves 0.
    const int bottom = m_textFieldFocused ? std::min(m_inset->value(), height()) : 0;
    return {0, 0, width(), height() - bottom};
}

void KeyboardInsetGuard::showEvent(QShowEvent* event) {
    SingleChildHost::showEvent(event);
    if (!m_evaluatedOnce) {
        m_evaluatedOnce = true;
        // Runs from the event loop after this show event returns; being bound to the guard, it is
        // dropped if the guard is destroyed first.
        QTimer::singleShot(0, this, [this] { evaluate(); });
    }
}

}  // namespace velora
