#pragma once

#include <QPointer>
#include <QWidget>

namespace velora {

// Keeps an on-screen keyboard from shrinking the layout while nothing is
// being typed. The child fills the guard minus the keyboard's bottom inset,
// but only while a text field has the focus; otherwise the inset is ignored.
// On the desktop the inset comes from the platform's input method (its
// keyboard rectangle while visible, 0 otherwise); tests set it directly.
// States: focused flag false at creation; evaluated once after the first
// frame, then on every focus change, and the child relaid only when it flips.
class KeyboardInsetGuard : public QWidget {
    Q_OBJECT
public:
    explicit KeyboardInsetGuard(QWidget* parent = nullptr);
    ~KeyboardInsetGuard() override;

    void setChild(QWidget* child);
    QWidget* child() const { return m_child; }

    bool textFieldFocused() const { return m_textFieldFocused; }
    // The bottom inset the screen reports (an on-screen keyboard's height).
    void setKeyboardInset(int inset);
    int keyboardInset() const { return m_inset; }

    // Whether `widget` is an editable text field or lies inside one.
    static bool isTextField(const QWidget* widget);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void evaluate();
    void place();
    void readInputMethod();

    QMetaObject::Connection m_focusConnection;
    QPointer<QWidget> m_child;
    bool m_textFieldFocused = false;
    bool m_evaluatedOnce = false;
    int m_inset = 0;
    bool m_insetFixed = false;
};

}  // namespace velora
