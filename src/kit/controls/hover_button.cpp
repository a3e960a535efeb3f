/*
 * Turns mouse and keyboard events into hover and press flags, eased tweens and a tap. Mouse
 * handlers go through set(), which drops requests that change nothing and puts off those made
 * during a paint, then apply(), which stores the flags, starts the tweens and emits the signal.
 * Painting hands the snapshot from look() to the drawing code and puts the focus ring on top.
 * Whether an action is set decides if the surface is active, and refreshEnabled() derives cursor,
 * tooltip and focus policy from that.
 */
#include "kit/controls/hover_button.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include "kit/theme/display_scale.h"
#include "kit/theme/tokens.h"

namespace velora {

HoverButton::HoverButton(QWidget* parent) : HoverButton(nullptr, parent) {}

HoverButton::HoverButton(std::function<void()> onTap, QWidget* parent)
    : QWidget(parent), m_onTap(std::move(onTap)) {
    setObjectName(QStringLiteral("hoverButton"));
    // Hover is taken from enter and leave events, and moves matter only while the left button is
    // held, so neither Qt's hover repaints nor mouse tracking is needed.
    setAttribute(Qt::WA_Hover, false);
    setMouseTracking(false);
    for (QVariantAnimation* a : {&m_hoverTween, &m_pressTween}) {
        a->setDuration(kTweenMs);
        a->setStartValue(0.0);
        a->setEndValue(0.0);
        a->setEasingCurve(QEasingCurve::OutCubic);
        connect(a, &QVariantAnimation::valueChanged, this, [this] { update(); });
    }
    refreshEnabled();
}

void HoverButton::setOnTap(std::function<void()> onTap) {
    const bool was = isActive();
    m_onTap = std::move(onTap);
    // Swapping one action for another leaves flags, cursor and focus alone; only gaining or losing
    // the action needs the work below.
    if (was != isActive()) {
        if (!isActive()) {
            // Inert surfaces never report their flags.
            m_pressed = false;
            m_cancelled = false;
        }
        refreshEnabled();
        update();
    }
}

void HoverButton::setPainter(Painter painter) {
    m_painter = std::move(painter);
    update();
}

void HoverButton::setTip(const QString& text) {
    m_tip = text;
    refreshEnabled();
}

void HoverButton::setHoverCursor(Qt::CursorShape shape) {
    m_cursor = shape;
    refreshEnabled();
}

void HoverButton::setTakesFocus(bool takes) {
    m_takesFocus = takes;
    refreshEnabled();
}

void HoverButton::refreshEnabled() {
    setCursor(isActive() ? m_cursor : Qt::ArrowCursor);
    setToolTip(isActive() ? m_tip : QString());
    // Tab only: a click never moves the focus here.
    const bool focusable = isActive() && m_takesFocus;
    setFocusPolicy(focusable ? Qt::TabFocus : Qt::NoFocus);
    // A new focus policy does not take the focus from a widget that already has it, so it is given
    // up here.
    if (!focusable && hasFocus()) {
        clearFocus();
    }
}

void HoverButton::setFocusRadius(qreal radius) {
    m_focusRadius = radius;
    update();
}

void HoverButton::activate() {
    if (!isActive()) {
        return;
    }
    QPointer<HoverButton> self(this);
    auto action = m_onTap;  // the action may replace or delete the button
    action();
    // The guarded pointer is null if the action deleted the button, and the signal is then not
    // sent.
    if (self) {
        emit self->tapped();
    }
}

void HoverButton::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    // A held key keeps sending press events; skipping the repeats makes one long press a single
    // tap.
    if (isActive() && !event->isAutoRepeat() &&
        (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter)) {
        event->accept();
        activate();
        return;
    }
    QWidget::keyPressEvent(event);
}

void HoverButton::focusInEvent(QFocusEvent* event) {
    update();
    QWidget::focusInEvent(event);
}

void HoverButton::focusOutEvent(QFocusEvent* event) {
    update();
    QWidget::focusOutEvent(event);
}

HoverButton::Look HoverButton::look() const {
    // A default Look hides any flags and tween values left from when the surface had an action.
    if (!isActive()) {
        return {};
    }
    return {true, m_hovered, m_pressed, m_hoverTween.currentValue().toReal(),
            m_pressTween.currentValue().toReal()};
}

void HoverButton::settle() {
    for (QVariantAnimation* a : {&m_hoverTween, &m_pressTween}) {
        if (a->state() == QAbstractAnimation::Running) {
            a->setCurrentTime(a->duration());
            a->stop();
        }
    }
    update();
}

void HoverButton::tween(QVariantAnimation& animation, bool on) {
    const qreal target = on ? 1.0 : 0.0;
    const qreal from = animation.currentValue().toReal();
    animation.stop();
    // qFuzzyCompare does not work against zero, so both sides are shifted by 1. When the value is
    // already at the target, both ends are pinned there and nothing runs.
    if (qFuzzyCompare(from + 1, target + 1)) {
        animation.setStartValue(target);
        animation.setEndValue(target);
        return;
    }
    animation.setStartValue(from);
    animation.setEndValue(target);
    // The time shrinks with the distance left: turning back at 0.5 takes 150 * 0.5 + 1 = 76 ms.
    // The added 1 keeps the duration above zero.
    animation.setDuration(static_cast<int>(kTweenMs * std::abs(target - from)) + 1);
    animation.start();
}

void HoverButton::set(std::optional<bool> hovered, std::optional<bool> pressed) {
    // An absent argument keeps that flag as it is, so entering sets hover without touching press.
    const bool h = hovered.value_or(m_hovered);
    const bool p = pressed.value_or(m_pressed);
    if (h == m_hovered && p == m_pressed) {
        return;
    }
    if (m_painting) {
        // Never change the look of a frame in progress.
        QTimer::singleShot(0, this, [this, h, p] { apply(h, p); });
        return;
    }
    apply(h, p);
}

void HoverButton::apply(bool hovered, bool pressed) {
    // Checked again here because a call put off by set() may arrive after the flags have already
    // reached these values.
    if (hovered == m_hovered && pressed == m_pressed) {
        return;
    }
    const bool hoverChanged = hovered != m_hovered;
    const bool pressChanged = pressed != m_pressed;
    m_hovered = hovered;
    m_pressed = pressed;
    if (isActive()) {
        if (hoverChanged) {
            tween(m_hoverTween, hovered);
        }
        if (pressChanged) {
            tween(m_pressTween, pressed);
        }
        update();
    }
    // Sent last, so a listener that reads the button finds the new flags and the tweens already
    // started.
    emit flagsChanged(m_hovered, m_pressed);
}

void HoverButton::paintButton(QPainter& painter, const Look& look) {
    if (m_painter) {
        m_painter(painter, QRectF(rect()), look);
    }
}

void HoverButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Set around the drawing code so that a flag change it triggers is put off by set() until the
    // paint is over.
    m_painting = true;
    paintButton(painter, look());
    if (showsFocusRing()) {
        // Inside the surface, where it owns its pixels.
        const qreal w = std::max<qreal>(2, dp(2));
        const QRectF ring = QRectF(rect()).adjusted(w / 2, w / 2, -w / 2, -w / 2);
        painter.setPen(QPen(T::brand, w));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(ring, dp(m_focusRadius), dp(m_focusRadius));
    }
    m_painting = false;
}

void HoverButton::enterEvent(QEnterEvent* event) {
    set(true, std::nullopt);
    QWidget::enterEvent(event);
}

void HoverButton::leaveEvent(QEvent* event) {
    set(false, false);
    QWidget::leaveEvent(event);
}

void HoverButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !isActive()) {
        event->ignore();
        return;
    }
    // A cancel left from an earlier drag must not block this new press.
    m_cancelled = false;
    set(true, true);
    event->accept();
}

void HoverButton::mouseMoveEvent(QMouseEvent* event) {
    if (!isActive() || !(event->buttons() & Qt::LeftButton)) {
        event->ignore();
        return;
    }
    // Qt keeps sending moves to the widget where the button went down, even beyond its edges, so
    // the position has to be tested.
    const bool inside = rect().contains(event->position().toPoint());
    // Coming back inside after a cancel restores hover but not press, so the release still runs
    // nothing.
    if (!inside && !m_cancelled) {
        // Dragged off: the tap is cancelled and stays cancelled.
        m_cancelled = true;
    }
    set(inside, m_cancelled ? false : m_pressed);
    event->accept();
}

void HoverButton::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !isActive()) {
        event->ignore();
        return;
    }
    const bool inside = rect().contains(event->position().toPoint());
    // Worked out before the flags are reset below, since set() clears the pressed flag this
    // depends on.
    const bool fire = m_pressed && !m_cancelled && inside;
    m_cancelled = false;
    set(inside, false);
    event->accept();
    // The action comes last because it may delete the button, after which no member may be
    // touched.
    if (fire) {
        activate();
    }
}

}  // namespace velora
