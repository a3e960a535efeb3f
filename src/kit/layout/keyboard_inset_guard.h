#pragma once

#include "kit/layout/single_child_host.h"

namespace velora {

class InputMethodInset;

// Keeps an on-screen keyboard from shrinking the layout while nothing is
// being typed. The child fills the guard minus the keyboard's bottom inset,
// but only while a text field has the focus; otherwise the inset is ignored.
// On the desktop the inset comes from the platform's input method (its
// keyboard rectangle while visible, 0 otherwise); tests set it directly.
// States: focused flag false at creation; evaluated once after the first
// frame, then on every focus change, and the child relaid only when it flips.
class KeyboardInsetGuard : public SingleChildHost {
    Q_OBJECT
public:
    explicit KeyboardInsetGuard(QWidget* parent = nullptr);
    ~KeyboardInsetGuard() override;

    bool textFieldFocused() const { return m_textFieldFocused; }
    // The bottom inset the screen reports (an on-screen keyboard's height).
    void setKeyboardInset(int inset);
    int keyboardInset() const;

    // Whether `widget` is an editable text field or lies inside one.
    static bool isTextField(const QWidget* widget);

protected:
    QRect childRect() const override;
    void showEvent(QShowEvent* event) override;

private:
    void evaluate();

    QMetaObject::Connection m_focusConnection;
    InputMethodInset* m_inset;
    bool m_textFieldFocused = false;
    bool m_evaluatedOnce = false;
};

}  // namespace velora
