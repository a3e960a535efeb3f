#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

#include "kit/layout/pos_layout.h"
#include "kit/overlay/floating_message.h"
#include "kit/overlay/overlay_route.h"

namespace velora {

class Clock;
class FloatingMessenger;
class InputMethodInset;

// The one layer of a top-level window that dialogs, sheets, menus, pickers
// and snack bars live in: a child of the window that covers it whole and
// holds a stack of OverlayRoutes, the newest on top, and above them the
// window's snack bars. It is created on first use and hidden while it holds
// nothing. While no route is open it takes input only where a snack bar
// stands, so that it never catches input meant for the screen below. It
// stays above every other child of the window and follows the window's size.
//
// Nothing here runs a nested event loop: a route hands back its result by a
// callback, and the screen below goes on receiving scans, timers and live
// query updates.
class OverlayHost : public QWidget, private OverlayStack {
    Q_OBJECT
public:
    // The host of the window that `widget` is in, created on first use; null
    // when there is no widget.
    static OverlayHost* of(QWidget* widget);
    // The existing host of that window, or null.
    static OverlayHost* find(const QWidget* widget);

    // Lays `page` over the window in a new route on top of the stack.
    // `done` runs once with the result (empty for none), from the event loop
    // after closing has started.
    OverlayRoute* push(QWidget* page, OverlayRouteOptions options, OverlayRoute::Done done);

    // Open routes, oldest first (closing ones are no longer listed).
    QList<OverlayRoute*> routes() const;
    OverlayRoute* top() const;

    // The window's snack bars (made with the host): floating above the
    // bottom edge, over the screen and every route.
    FloatingMessenger* snackBars() const { return m_snackBars; }

    // The layout of the space the overlays have: the window, in logical
    // pixels.
    PosLayout layout() const;
    // The layout a part should follow: its host's when it lies in an
    // overlay, else the nearest scope's or the screen's.
    static PosLayout layoutOf(const QWidget* widget);

    // The bottom inset of an on-screen keyboard over the window. Taken from
    // the platform's input method unless fixed by setKeyboardInset (tests).
    int keyboardInset() const;
    void setKeyboardInset(int inset);

signals:
    void routesChanged();
    void keyboardInsetChanged(int inset);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void childEvent(QChildEvent* event) override;

private:
    explicit OverlayHost(QWidget* window);
    ~OverlayHost() override;
    friend class FloatingMessenger;
    // What its routes ask of it.
    QWidget* layer() override { return this; }
    bool isTop(const OverlayRoute* route) const override { return top() == route; }
    void leave(OverlayRoute* route) override;
    void refreshVisibility();

    QList<QPointer<OverlayRoute>> m_routes;
    QList<QPointer<QWidget>> m_focusBefore;
    InputMethodInset* m_inset;
    FloatingMessenger* m_snackBars;
    bool m_dying = false;
};

// The snack bars of one window, kept by its overlay host: one at a time,
// above the bottom edge. A new one takes the place of the one showing; callers
// that report an outcome clear the earlier ones first.
class FloatingMessenger : public QObject {
    Q_OBJECT
public:
    // The snack bars of `widget`'s window (its overlay host's, made on first
    // use); null for no widget.
    static FloatingMessenger* of(QWidget* widget);
    // The clock of the messages' times (tests put a TestClock here); null
    // goes back to the system clock.
    static void setClock(Clock* clock);

    FloatingMessage* show(FloatingMessageOptions options);
    // Clears the snack bars: removes every one now.
    void clear();
    // The message showing, or null.
    FloatingMessage* current() const {
        return m_current && !m_current->isDismissed() ? m_current.data() : nullptr;
    }

private:
    friend class OverlayHost;
    explicit FloatingMessenger(OverlayHost* host);
    // Keeps the snack bar showing above the routes and at its place.
    void raiseCurrent();
    void placeCurrent();

    OverlayHost* m_host;
    QPointer<FloatingMessage> m_current;
};

}  // namespace velora
