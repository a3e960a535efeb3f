/*
 * Holds a window's open routes and its snack bar in one layer, and decides when that layer is
 * shown and where it takes input. push() adds a route; the route calls leave() as it starts to
 * close, but stays a child widget until its fade has ended and it is deleted, which childEvent()
 * notices. After each of these steps refreshVisibility() works out the state afresh. m_routes and
 * m_focusBefore run in parallel: the same index belongs to the same route, so both must change
 * together.
 */
#include "kit/overlay/overlay_host.h"

#include <QApplication>
#include <QChildEvent>
#include <QEvent>

#include "core/utils/clock.h"
#include "kit/layout/input_method_inset.h"
#include "kit/theme/display_scale.h"

namespace velora {

namespace {

// Shared by the messengers of all windows and not owned here.
Clock* g_clock = nullptr;

Clock& clock() {
    return g_clock ? *g_clock : Clock::system();
}

}  // namespace

OverlayHost::OverlayHost(QWidget* window)
    : QWidget(window),
      m_inset(new InputMethodInset(this)),
      m_snackBars(new FloatingMessenger(this)) {
    setObjectName(QStringLiteral("overlayHost"));
    setAttribute(Qt::WA_NoSystemBackground);
    setGeometry(window->rect());
    // The window's resizes and new children are seen through this filter; the host stays hidden
    // until refreshVisibility() finds something to show.
    window->installEventFilter(this);
    connect(m_inset, &InputMethodInset::changed, this, &OverlayHost::keyboardInsetChanged);
    hide();
}

OverlayHost::~OverlayHost() {
    // Routes go first, while this is still a host they can tell they are
    // leaving (each answers its caller with none).
    m_dying = true;
    // Deleted here and not by QWidget's destructor, which would run after this class's members are
    // gone. With m_dying set, leave() and refreshVisibility() return at once, so no focus moves
    // and no signal goes out.
    qDeleteAll(findChildren<OverlayRoute*>(QString(), Qt::FindDirectChildrenOnly));
}

OverlayHost* OverlayHost::find(const QWidget* widget) {
    if (!widget) {
        return nullptr;
    }
    const QWidget* window = widget->window();
    // Direct children only, as the host is always parented to the window itself.
    return window->findChild<OverlayHost*>(QString(), Qt::FindDirectChildrenOnly);
}

OverlayHost* OverlayHost::of(QWidget* widget) {
    if (!widget) {
        return nullptr;
    }
    if (OverlayHost* host = find(widget)) {
        return host;
    }
    return new OverlayHost(widget->window());
}

OverlayRoute* OverlayHost::push(QWidget* page, OverlayRouteOptions options,
                                OverlayRoute::Done done) {
    // Read before the new route takes the focus. A null is appended too, which keeps the two lists
    // in step.
    m_focusBefore.append(QApplication::focusWidget());
    setGeometry(parentWidget()->rect());
    auto* route = new OverlayRoute(page, std::move(options), std::move(done),
                                   static_cast<OverlayStack*>(this));
    m_routes.append(route);
    refreshVisibility();
    // The order matters: the host is shown first, the route is raised over older ones, the snack
    // bar goes back above it, and only then does the focus move, into parts that are on the
    // screen.
    route->show();
    route->raise();
    m_snackBars->raiseCurrent();
    route->focusFirst();
    emit routesChanged();
    return route;
}

QList<OverlayRoute*> OverlayHost::routes() const {
    QList<OverlayRoute*> out;
    for (const QPointer<OverlayRoute>& r : m_routes) {
        if (r) {
            out.append(r);
        }
    }
    return out;
}

OverlayRoute* OverlayHost::top() const {
    const QList<OverlayRoute*> all = routes();
    return all.isEmpty() ? nullptr : all.last();
}

// Takes a route off the lists; one that is not listed is ignored. With A, B and C open, closing B
// leaves the focus in C. When C closes later, the part noted for it may have gone with B, and the
// focus then goes into A.
void OverlayHost::leave(OverlayRoute* route) {
    const qsizetype at = m_routes.indexOf(route);
    if (at < 0 || m_dying) {
        return;
    }
    const bool wasTop = at == m_routes.size() - 1;
    m_routes.removeAt(at);
    const QPointer<QWidget> before = m_focusBefore.takeAt(at);
    if (wasTop) {
        // Focus goes back where it was before the route opened, if that part
        // is still there; else into the route now on top.
        if (before && before->isVisible()) {
            before->setFocus(Qt::OtherFocusReason);
        } else if (OverlayRoute* next = top()) {
            next->focusFirst();
        }
    }
    refreshVisibility();
    emit routesChanged();
}

void OverlayHost::refreshVisibility() {
    if (m_dying) {
        return;
    }
    // Open routes are those still listed; anyRoute also counts closing ones, which have left the
    // list but are still children.
    const bool open = !routes().isEmpty();
    bool anyRoute = false;
    for (QObject* child : children()) {
        if (qobject_cast<OverlayRoute*>(child)) {
            anyRoute = true;
        }
    }
    const FloatingMessage* bar = m_snackBars->current();
    if (open) {
        clearMask();
        setAttribute(Qt::WA_TransparentForMouseEvents, false);
    } else if (bar && !anyRoute) {
        // Only the snack bar takes input; the screen below gets the rest.
        setMask(QRegion(bar->geometry()));
        setAttribute(Qt::WA_TransparentForMouseEvents, false);
    } else {
        // Routes on their way out take no input, and neither does the host
        // once no route is open: the screen below is live again at once. (A
        // mask would cut a closing route's fade, so a snack bar shown at that
        // moment takes taps once the route is gone.)
        clearMask();
        setAttribute(Qt::WA_TransparentForMouseEvents, true);
    }
    if (open || anyRoute || bar) {
        show();
        raise();
    } else {
        hide();
    }
}

// Window pixels divided by the display scale: 1500 x 900 at a factor of 1.5 gives 1000 x 600.
PosLayout OverlayHost::layout() const {
    const QSize s = parentWidget() ? parentWidget()->size() : size();
    return PosLayout(QSizeF(s) / DisplayScale::factor());
}

PosLayout OverlayHost::layoutOf(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto* host = qobject_cast<const OverlayHost*>(w)) {
            return host->layout();
        }
    }
    return PosLayout::resolve(widget);
}

void OverlayHost::setKeyboardInset(int inset) {
    m_inset->fix(inset);
}

int OverlayHost::keyboardInset() const {
    return m_inset->value();
}

void OverlayHost::childEvent(QChildEvent* event) {
    QWidget::childEvent(event);
    // A closed route is finally gone: the host can now hide, or take the mask for a snack bar that
    // was shown during the fade.
    if (event->type() == QEvent::ChildRemoved) {
        refreshVisibility();
    }
}

bool OverlayHost::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget()) {
        switch (event->type()) {
            case QEvent::Resize:
                setGeometry(parentWidget()->rect());
                // Looked up as children and not through routes(), so that a route still fading out
                // follows the window too.
                for (OverlayRoute* route :
                     findChildren<OverlayRoute*>(QString(), Qt::FindDirectChildrenOnly)) {
                    route->setGeometry(rect());
                }
                m_snackBars->placeCurrent();
                // After placeCurrent(), because the mask is cut from the snack bar's new geometry.
                refreshVisibility();
                break;
            case QEvent::ChildAdded:
                if (isVisible()) {
                    // A part added to the window later must not cover us.
                    QMetaObject::invokeMethod(
                        this, [this] { raise(); }, Qt::QueuedConnection);
                }
                break;
            default:
                break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---- the snack bars

FloatingMessenger::FloatingMessenger(OverlayHost* host) : QObject(host), m_host(host) {
    setObjectName(QStringLiteral("floatingMessenger"));
}

FloatingMessenger* FloatingMessenger::of(QWidget* widget) {
    OverlayHost* host = OverlayHost::of(widget);
    return host ? host->snackBars() : nullptr;
}

// Read in show(), so a change reaches only messages shown afterwards.
void FloatingMessenger::setClock(Clock* c) {
    g_clock = c;
}

FloatingMessage* FloatingMessenger::show(FloatingMessageOptions options) {
    clear();
    auto* message = new FloatingMessage(std::move(options), m_host);
    m_current = message;
    connect(message, &FloatingMessage::dismissed, m_host, &OverlayHost::refreshVisibility);
    // Placed before refreshVisibility(), which may use the geometry as the mask, and m_current is
    // set before it for the same reason. The timer starts last, once the message is up.
    message->place();
    message->QWidget::show();
    message->raise();
    m_host->refreshVisibility();
    message->startTimer(clock());
    return message;
}

void FloatingMessenger::clear() {
    if (m_current) {
        m_current->dismiss();
    }
    // Forgotten at once, without waiting for the message object to be deleted.
    m_current = nullptr;
}

void FloatingMessenger::raiseCurrent() {
    if (FloatingMessage* bar = current()) {
        bar->raise();
    }
}

void FloatingMessenger::placeCurrent() {
    if (FloatingMessage* bar = current()) {
        bar->place();
    }
}

}  // namespace velora
