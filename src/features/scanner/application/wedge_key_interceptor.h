#pragma once

#include "domain/scanner/wedge_keys.h"

#include <QEvent>
#include <QKeyEvent>
#include <QObject>
#include <QPointer>

namespace velora {

// What the interceptor offers each key press to; true consumes the key.
class WedgeKeyHandler {
public:
    virtual ~WedgeKeyHandler() = default;
    virtual bool onWedgeKey(const WedgeKeyEvent& event) = 0;
};

// The one application event filter in front of every key of the process. It
// offers each key press, once, to the attached handler before focus handling,
// shortcuts and text input see it:
//
// - Terminators (Enter, numpad Enter, Tab) are decided at their
//   ShortcutOverride, which comes before any shortcut can fire; a consumed
//   terminator has its override accepted (no shortcut fires) and the KeyPress
//   that follows is swallowed. A terminator whose press comes without an
//   override is decided at the KeyPress.
// - Every other key is offered at its KeyPress, with its physical key taken
//   from the native scan code.
// - A key event handed up the parent chain, or from the window to the focus
//   widget, is the same press: it is answered as it was the first time and
//   not offered again. Releases are never offered.
//
// One handler at a time: attaching replaces the previous one. The filter is
// installed on first attach and stays for the life of the application.
class WedgeKeyInterceptor : public QObject {
    Q_OBJECT
public:
    static void attach(WedgeKeyHandler* handler);
    // Clears the handler only if it is still this one.
    static void detach(WedgeKeyHandler* handler);
    static WedgeKeyHandler* attached();

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    WedgeKeyInterceptor() = default;
    static WedgeKeyInterceptor& instance();
    void ensureInstalled();

    bool onShortcutOverride(QObject* watched, QKeyEvent* event);
    bool onKeyPress(QObject* watched, QKeyEvent* event);
    // Whether this delivery hands on the event last seen.
    bool continues(QObject* watched, const QKeyEvent* event) const;
    void remember(QObject* watched, const QKeyEvent* event, bool consumed);

    WedgeKeyHandler* m_handler = nullptr;
    QPointer<QObject> m_installedOn;

    // The delivery seen last.
    const QEvent* m_lastEvent = nullptr;
    QEvent::Type m_lastType = QEvent::None;
    quint64 m_lastTimestamp = 0;
    int m_lastKey = 0;
    QPointer<QObject> m_lastReceiver;
    bool m_lastConsumed = false;

    // The terminator decided at its override, waiting for its KeyPress.
    struct Pending {
        bool valid = false;
        int key = 0;
        Qt::KeyboardModifiers modifiers;
        quint64 timestamp = 0;
        bool consumed = false;
    } m_pending;
};

}  // namespace velora
