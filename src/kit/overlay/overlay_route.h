#pragma once

#include <QColor>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include <any>
#include <functional>
#include <optional>

#include "kit/theme/tokens.h"

namespace velora {

class HoverButton;
class OverlayRoute;

// How a route enters and leaves.
enum class OverlayTransition {
    none,
    // 200 ms each way on the cubic (0.2, 0.8, 0.3, 1.0): the page fades in,
    // rises from 3.5 % of its height below its place and grows from 0.985.
    modal,
    // The route only keeps time, linearly over `transitionMs` each way, and
    // fades its barrier with it; the page moves itself from progressChanged()
    // (a popup that grows from its anchor, the editor frame).
    page,
};

struct OverlayRouteOptions {
    // The layer between the page and the screen below; transparent for none.
    QColor barrier = T::modalBarrier;
    // A tap on the barrier asks the route to close.
    bool dismissible = true;
    QString barrierLabel = QStringLiteral("إغلاق");
    OverlayTransition transition = OverlayTransition::modal;
    // The length of the transition each way.
    int transitionMs = 200;
};

// The stack a route stands in (the window's overlay host), as the route sees
// it: the layer it covers, whether it is on top, and the stack's own
// bookkeeping when it leaves.
class OverlayStack {
public:
    // The widget the routes lie in, over the whole window.
    virtual QWidget* layer() = 0;
    virtual bool isTop(const OverlayRoute* route) const = 0;
    // Takes the route off the stack: its closing has started, or it is going
    // before it closed.
    virtual void leave(OverlayRoute* route) = 0;

protected:
    ~OverlayStack() = default;
};

// One entry of an OverlayHost's stack: a barrier over the whole window and
// the page a caller built, laid over the screen below (which stays visible
// and keeps running). The page fills the route; whatever part of it lets a
// press through (the space around a dialog's card) is the barrier.
//
// States: entering (transition forward) -> open -> closing (transition in
// reverse, inert, no longer the host's top) -> gone (deleted). The result is
// handed over once, when closing starts: the value given to closeWith(), or
// none for dismiss(), an accepted requestClose(), or a route torn down with its
// window. Closing requests that come from the person (Esc, a tap on the
// barrier, the close button, a sheet drag) go through requestClose(), which
// asks every close guard of the content first; a refusal keeps the route and
// everything typed into it. dismiss() and closeWith() are the content's own
// decisions and ask nobody.
class OverlayRoute : public QWidget {
    Q_OBJECT
public:
    using Done = std::function<void(std::any)>;

    OverlayRoute(QWidget* page, OverlayRouteOptions options, Done done, OverlayStack* stack);
    ~OverlayRoute() override;

    QWidget* page() const { return m_page; }
    // Gives a route opened without a page its page (once), and moves the
    // focus into it when the route is on top.
    void setPage(QWidget* page);
    // The overlay host it lies in.
    QWidget* host() const;
    const OverlayRouteOptions& options() const { return m_options; }

    void dismiss();
    template <class T>
    void closeWith(T value) {
        finish(std::any(std::move(value)));
    }
    // Asks the guards; closes with no value when all of them agree. Returns
    // whether the route is closing.
    bool requestClose();
    // `mayClose` is asked on every closing request for as long as `owner`
    // lives (a null owner: as long as the route).
    void addCloseGuard(QObject* owner, std::function<bool()> mayClose);

    bool isClosing() const { return m_closing; }
    // The transition's progress, 0 (off) to 1 (in place), after the curve.
    qreal progress() const;
    // Jumps a running transition to its end (screen tests and snapshots).
    void settle();

    // Moves the focus into the page: the part marked autofocus, else the
    // first field in visual order, else the default button, else the route.
    void focusFirst();
    // The page's button marked default (enabled and shown), pressed by an
    // Enter that the focused part does not take.
    HoverButton* defaultButton() const;
    // The page's focusable parts in visual order: top to bottom, and along a
    // row from the start edge of the reading direction. While a part of the
    // page marked as a focus scope (kFocusScopeProperty) is shown, only its
    // parts: what it covers cannot be reached.
    QList<QWidget*> focusOrder() const;
    static constexpr const char* kFocusScopeProperty = "velora_focusScope";
    // The shown focus scope, else the page.
    QWidget* focusScope() const;
    // Moves the focus as Tab (next) or Shift+Tab does.
    void moveFocus(bool next);

    // The route that holds `widget`, if any.
    static OverlayRoute* of(const QWidget* widget);

signals:
    // The transition moved (to `progress`, 0 off to 1 in place); also sent
    // once when it starts backwards.
    void progressChanged(qreal progress);
    // A closing request was refused by a guard.
    void closeRefused();
    // Closing has started (the result is on its way).
    void closing();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void finish(std::any result);
    void deliver(std::any result);
    void applyProgress();

    struct Guard {
        QPointer<QObject> owner;
        bool owned = false;
        std::function<bool()> mayClose;
    };

    QPointer<QWidget> m_page;
    OverlayRouteOptions m_options;
    Done m_done;
    QPointer<QWidget> m_host;
    // Asked only while m_host is there: the host is the stack.
    OverlayStack* m_stack;
    QList<Guard> m_guards;
    QVariantAnimation m_transition;
    bool m_closing = false;
    bool m_delivered = false;
    bool m_barrierPressed = false;
};

}  // namespace velora
