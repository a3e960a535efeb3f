#include "kit/overlay/overlay_route.h"

#include "kit/layout/paint_direction.h"

#include <QApplication>
#include <QGraphicsEffect>
#include <QKeyEvent>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include <algorithm>

#include "kit/controls/hover_button.h"

namespace velora {

namespace {

// Draws the page faded, lowered and shrunk by the transition's progress v:
// opacity v, 3.5 % of the page's height below its place at 0, scale 0.985 at
// 0, about the page's centre.
class TransitionEffect : public QGraphicsEffect {
public:
    explicit TransitionEffect(QObject* parent) : QGraphicsEffect(parent) {}
    void setProgress(qreal v) {
        m_v = v;
        update();
    }

protected:
    void draw(QPainter* painter) override {
        QPoint offset;
        const QPixmap pixmap =
            sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
        const QRectF bounds = sourceBoundingRect(Qt::LogicalCoordinates);
        const qreal scale = 0.985 + 0.015 * m_v;
        painter->save();
        painter->setOpacity(painter->opacity() * m_v);
        painter->translate(0, (1 - m_v) * 0.035 * bounds.height());
        painter->translate(bounds.center());
        painter->scale(scale, scale);
        painter->translate(-bounds.center());
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->drawPixmap(offset, pixmap);
        painter->restore();
    }

private:
    qreal m_v = 0;
};

QEasingCurve routeCurve() {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.2, 0.8), QPointF(0.3, 1.0), QPointF(1.0, 1.0));
    return curve;
}

bool isFocusable(const QWidget* w, const QWidget* root) {
    return (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(root) &&
           !w->focusProxy();
}

}  // namespace

OverlayRoute::OverlayRoute(QWidget* page, OverlayRouteOptions options, Done done,
                           OverlayStack* stack)
    : QWidget(stack->layer()),
      m_options(std::move(options)),
      m_done(std::move(done)),
      m_host(stack->layer()),
      m_stack(stack),
      // A child, so that a screen's settle sees the route still moving.
      m_transition(this) {
    setObjectName(QStringLiteral("overlayRoute"));
    setAttribute(Qt::WA_NoSystemBackground);
    setAccessibleName(m_options.barrierLabel);
    setGeometry(m_host->rect());
    m_transition.setStartValue(0.0);
    m_transition.setEndValue(1.0);
    m_transition.setDuration(std::max(1, m_options.transitionMs));
    if (m_options.transition == OverlayTransition::modal) {
        m_transition.setEasingCurve(routeCurve());
    }
    connect(&m_transition, &QVariantAnimation::valueChanged, this, [this] { applyProgress(); });
    connect(&m_transition, &QVariantAnimation::finished, this, [this] {
        if (m_closing) {
            deleteLater();
        } else {
            applyProgress();
        }
    });
    if (m_options.transition != OverlayTransition::none) {
        m_transition.start();
    } else {
        m_transition.setCurrentTime(m_transition.duration());
    }
    setPage(page);
}

void OverlayRoute::setPage(QWidget* page) {
    if (!page || m_page) {
        return;
    }
    m_page = page;
    page->setParent(this);
    page->setGeometry(rect());
    applyProgress();
    page->show();
    if (m_host && m_stack->isTop(this)) {
        focusFirst();
    }
}

OverlayRoute::~OverlayRoute() {
    if (!m_delivered) {
        // Torn down with its window: the caller still hears, with no value.
        deliver(std::any());
    }
    if (m_host && !m_closing) {
        m_stack->leave(this);
    }
}

QWidget* OverlayRoute::host() const {
    return m_host;
}

qreal OverlayRoute::progress() const {
    if (m_transition.state() != QAbstractAnimation::Running && !m_closing) {
        return 1.0;
    }
    return m_transition.currentValue().toReal();
}

void OverlayRoute::settle() {
    if (m_transition.state() == QAbstractAnimation::Running) {
        m_transition.setCurrentTime(
            m_transition.direction() == QAbstractAnimation::Forward ? m_transition.duration() : 0);
        if (m_transition.state() == QAbstractAnimation::Running) {
            m_transition.stop();
            if (m_closing) {
                deleteLater();
            }
        }
        applyProgress();
    }
}

void OverlayRoute::applyProgress() {
    const qreal v = progress();
    if (m_page) {
        auto* effect = dynamic_cast<TransitionEffect*>(m_page->graphicsEffect());
        if (v >= 1.0 && !m_closing) {
            // At rest the page is drawn directly: crisp text, live carets.
            if (effect) {
                m_page->setGraphicsEffect(nullptr);
            }
        } else if (m_options.transition == OverlayTransition::modal) {
            if (!effect) {
                effect = new TransitionEffect(m_page);
                m_page->setGraphicsEffect(effect);
            }
            effect->setProgress(v);
        }
    }
    update();
    emit progressChanged(v);
}

void OverlayRoute::addCloseGuard(QObject* owner, std::function<bool()> mayClose) {
    m_guards.append(Guard{owner, owner != nullptr, std::move(mayClose)});
}

bool OverlayRoute::requestClose() {
    if (m_closing) {
        return true;
    }
    for (const Guard& guard : std::as_const(m_guards)) {
        if (guard.owned && !guard.owner) {
            continue;
        }
        if (guard.mayClose && !guard.mayClose()) {
            emit closeRefused();
            return false;
        }
    }
    dismiss();
    return true;
}

void OverlayRoute::dismiss() {
    finish(std::any());
}

void OverlayRoute::finish(std::any result) {
    if (m_closing) {
        return;
    }
    m_closing = true;
    setAttribute(Qt::WA_TransparentForMouseEvents);
    if (m_host) {
        m_stack->leave(this);
    }
    emit closing();
    deliver(std::move(result));
    if (m_options.transition != OverlayTransition::none && isVisible()) {
        const int at = m_transition.state() == QAbstractAnimation::Running
                           ? m_transition.currentTime()
                           : m_transition.duration();
        m_transition.stop();
        m_transition.setDirection(QAbstractAnimation::Backward);
        m_transition.start();
        m_transition.setCurrentTime(at);
        applyProgress();
    } else {
        // Off the screen at once (a menu closed by Esc or by a tap outside
        // it), not when the deferred deletion comes round.
        hide();
        deleteLater();
    }
}

void OverlayRoute::deliver(std::any result) {
    if (m_delivered) {
        return;
    }
    m_delivered = true;
    if (!m_done) {
        return;
    }
    // From the event loop, never from inside the handler that closed the
    // route: the caller may open the next dialog or tear down the screen.
    QTimer::singleShot(0, qApp,
                       [done = std::move(m_done), result = std::move(result)]() { done(result); });
}

void OverlayRoute::resizeEvent(QResizeEvent*) {
    if (m_page) {
        m_page->setGeometry(rect());
    }
}

void OverlayRoute::paintEvent(QPaintEvent*) {
    if (m_options.barrier.alpha() == 0) {
        return;
    }
    QPainter painter(this);
    QColor barrier = m_options.barrier;
    barrier.setAlphaF(barrier.alphaF() * std::clamp(progress(), 0.0, 1.0));
    painter.fillRect(rect(), barrier);
}

void OverlayRoute::mousePressEvent(QMouseEvent* event) {
    // Only presses that no part of the page took reach the route: they land
    // on the barrier.
    if (event->button() == Qt::LeftButton && !m_closing) {
        m_barrierPressed = true;
    }
    event->accept();
}

void OverlayRoute::mouseReleaseEvent(QMouseEvent* event) {
    const bool tap = m_barrierPressed && event->button() == Qt::LeftButton &&
                     rect().contains(event->position().toPoint());
    m_barrierPressed = false;
    event->accept();
    if (tap && m_options.dismissible) {
        requestClose();
    }
}

HoverButton* OverlayRoute::defaultButton() const {
    if (!m_page) {
        return nullptr;
    }
    for (HoverButton* b : m_page->findChildren<HoverButton*>()) {
        if (b->isDefault() && b->isActive() && b->isVisibleTo(m_page)) {
            return b;
        }
    }
    return nullptr;
}

void OverlayRoute::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && !m_closing) {
        if (m_options.dismissible) {
            requestClose();
        }
    } else if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !m_closing &&
               !event->isAutoRepeat()) {
        // Enter that the focused part did not take presses the default button.
        if (HoverButton* b = defaultButton()) {
            b->activate();
        }
    }
    // Keys the page did not take stop here: the screen below is covered.
    event->accept();
}

QWidget* OverlayRoute::focusScope() const {
    if (!m_page) {
        return nullptr;
    }
    // A part of the page that covers the rest (a sheet over a form) holds the
    // focus while it is shown: the last one shown wins.
    QWidget* scope = m_page;
    for (QWidget* w : m_page->findChildren<QWidget*>()) {
        if (w->property(kFocusScopeProperty).toBool() && w->isVisibleTo(m_page)) {
            scope = w;
        }
    }
    return scope;
}

QList<QWidget*> OverlayRoute::focusOrder() const {
    QList<QWidget*> out;
    QWidget* scope = focusScope();
    if (!scope) {
        return out;
    }
    const QList<QWidget*> all = scope->findChildren<QWidget*>();
    // Positions are read from laid-out parts, also before the first paint.
    for (QWidget* w : all) {
        if (QLayout* layout = w->layout()) {
            layout->activate();
        }
    }
    struct Placed {
        QWidget* widget;
        QRect rect;
    };
    QList<Placed> placed;
    for (QWidget* w : all) {
        if (isFocusable(w, m_page)) {
            placed.append({w, QRect(w->mapTo(this, QPoint(0, 0)), w->size())});
        }
    }
    std::stable_sort(placed.begin(), placed.end(),
                     [](const Placed& a, const Placed& b) { return a.rect.top() < b.rect.top(); });
    // Parts whose boxes overlap vertically form one row, read from the start
    // edge of the interface's direction.
    const PaintDirection dir(this);
    int i = 0;
    while (i < placed.size()) {
        int bottom = placed[i].rect.bottom();
        int j = i + 1;
        while (j < placed.size() && placed[j].rect.top() <= bottom) {
            bottom = std::max(bottom, placed[j].rect.bottom());
            ++j;
        }
        std::stable_sort(
            placed.begin() + i, placed.begin() + j, [dir](const Placed& a, const Placed& b) {
                return dir.rtl() ? a.rect.right() > b.rect.right() : a.rect.left() < b.rect.left();
            });
        i = j;
    }
    for (const Placed& p : placed) {
        out.append(p.widget);
    }
    return out;
}

void OverlayRoute::focusFirst() {
    const QList<QWidget*> order = focusOrder();
    for (QWidget* w : order) {
        if (w->property("velora_autofocus").toBool()) {
            w->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    // The first field; without one the default button, so that Enter and
    // Space answer a confirmation at once; else the route itself.
    for (QWidget* w : order) {
        if (!qobject_cast<HoverButton*>(w)) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    }
    if (HoverButton* b = defaultButton()) {
        b->setFocus(Qt::TabFocusReason);
        return;
    }
    setFocus(Qt::OtherFocusReason);
}

void OverlayRoute::moveFocus(bool next) {
    focusNextPrevChild(next);
}

bool OverlayRoute::focusNextPrevChild(bool next) {
    // Tab stays inside the route (inside its focus scope), in visual order.
    const QList<QWidget*> order = focusOrder();
    if (order.isEmpty()) {
        setFocus(Qt::TabFocusReason);
        return true;
    }
    QWidget* current = QApplication::focusWidget();
    qsizetype at = -1;
    for (qsizetype i = 0; i < order.size(); ++i) {
        if (order[i] == current || order[i]->isAncestorOf(current)) {
            at = i;
            break;
        }
    }
    const qsizetype n = order.size();
    const qsizetype to = at < 0 ? (next ? 0 : n - 1) : (at + (next ? 1 : n - 1)) % n;
    order[to]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

OverlayRoute* OverlayRoute::of(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto* route = qobject_cast<const OverlayRoute*>(w)) {
            return const_cast<OverlayRoute*>(route);
        }
    }
    return nullptr;
}

}  // namespace velora
