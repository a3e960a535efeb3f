#pragma once

#include <QObject>

namespace velora {

// The bottom inset an on-screen keyboard takes from the window: the height of
// the platform input method's keyboard rectangle while it is shown, else 0.
// Once fixed (tests), the input method is no longer read.
class InputMethodInset : public QObject {
    Q_OBJECT
public:
    explicit InputMethodInset(QObject* parent);

    int value() const { return m_inset; }
    void fix(int inset);

signals:
    void changed(int inset);

private:
    void readInputMethod();
    void set(int inset);

    int m_inset = 0;
    bool m_fixed = false;
};

}  // namespace velora
