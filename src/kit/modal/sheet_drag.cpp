/*
 * Turns left-button mouse movement on the registered areas into a vertical offset and decides on
 * release whether to ask for closing. The event filter passes movement to dragUpdate() and a
 * velocity, computed from recent samples, to dragEnd(); snapBack() animates the offset back to 0.
 * Pointer and animation both write through setOffset(), so a drag stops a running return before it
 * moves the sheet.
 */
#include "kit/modal/sheet_drag.h"

#include <QMouseEvent>
#include <QWidget>

#include "kit/theme/display_scale.h"

namespace velora {

namespace {
// Velocity is read from the pointer's path over this window before release;
// a pointer that rested longer than kStillMs before letting go has none.
constexpr qint64 kWindowMs = 100;
constexpr qint64 kStillMs = 40;
}  // namespace

SheetDrag::SheetDrag(QObject* parent) : QObject(parent) {
    m_back.setDuration(kReturnMs);
    m_back.setEasingCurve(QEasingCurve::OutCubic);
    connect(&m_back, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { setOffset(v.toReal()); });
}

void SheetDrag::setOnClose(std::function<void()> onClose) {
    m_onClose = std::move(onClose);
}

QWidget* SheetDrag::handle(QWidget* grabArea) {
    if (grabArea) {
        grabArea->installEventFilter(this);
        m_areas.append(grabArea);
    }
    return grabArea;
}

bool SheetDrag::isReturning() const {
    return m_back.state() == QAbstractAnimation::Running;
}

void SheetDrag::setOffset(qreal offset) {
    // Upward movement past the rest position is dropped, not saved up: from offset 5 a step of -20
    // gives 0, and the next downward pixel moves the sheet at once.
    offset = std::max<qreal>(0, offset);
    if (offset == m_offset) {
        return;
    }
    m_offset = offset;
    emit offsetChanged(m_offset);
}

void SheetDrag::dragUpdate(qreal dy) {
    if (isReturning()) {
        m_back.stop();
    }
    setOffset(m_offset + dy);
}

void SheetDrag::dragEnd(qreal velocity) {
    // Either condition is enough and both are strict: a still release at exactly 120 returns to
    // rest, one at 121 closes.
    const bool close = velocity > kCloseVelocity || m_offset > kCloseOffset;
    if (close && m_onClose) {
        // The copy keeps the running function alive even if it replaces the stored one through
        // setOnClose().
        auto onClose = m_onClose;
        onClose();
        if (!m_snapBackOnClose) {
            return;
        }
    }
    snapBack();
}

void SheetDrag::snapBack() {
    // Stopping first lets a repeated call start again from the present offset with the full
    // duration.
    m_back.stop();
    if (m_offset <= 0) {
        return;
    }
    m_back.setStartValue(m_offset);
    m_back.setEndValue(0.0);
    m_back.start();
}

// Mean velocity from the oldest sample still inside the window to the release point, positive
// downwards. Moving 60 pixels in 80 ms gives 60 / 80 * 1000 = 750, which is above the closing
// limit of 700.
qreal SheetDrag::releaseVelocity(qint64 at, qreal y) const {
    if (m_samples.isEmpty() || at - m_samples.last().time > kStillMs) {
        return 0;
    }
    const Sample* first = nullptr;
    for (const Sample& s : m_samples) {
        if (at - s.time <= kWindowMs) {
            first = &s;
            break;
        }
    }
    // Also guards the division below: a release with the same timestamp as the sample counts as no
    // velocity.
    if (!first || at <= first->time) {
        return 0;
    }
    return (y - first->y) / qreal(at - first->time) * 1000.0;
}

bool SheetDrag::eventFilter(QObject*, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove &&
        type != QEvent::MouseButtonRelease) {
        return false;
    }
    if (!m_enabled) {
        // Forgetting the press means that a drag cut off by disabling does not resume when enabled
        // again; it takes a new press.
        m_pressed = false;
        m_dragging = false;
        return false;
    }
    // The position is read globally because the grab area may move with the sheet, and local
    // coordinates would then shift under the pointer.
    auto* mouse = static_cast<QMouseEvent*>(event);
    // Logical pixels of the design: positions at 100 %.
    const qreal y = mouse->globalPosition().y() / DisplayScale::factor();
    const qint64 t = static_cast<qint64>(mouse->timestamp());
    switch (type) {
        case QEvent::MouseButtonPress:
            if (mouse->button() != Qt::LeftButton) {
                return false;
            }
            m_pressed = true;
            m_dragging = false;
            m_lastY = y;
            // Starting a fresh list keeps an earlier drag out of this one's velocity.
            m_samples = {{t, y}};
            if (isReturning()) {
                // Grabbing the returning sheet holds it where it is.
                m_back.stop();
            }
            // The press is taken here so that the moves and the release come
            // to this area too.
            event->accept();
            return true;
        case QEvent::MouseMove: {
            if (!m_pressed || !(mouse->buttons() & Qt::LeftButton)) {
                return false;
            }
            const qreal dy = y - m_lastY;
            m_lastY = y;
            m_samples.append({t, y});
            while (m_samples.size() > 2 && t - m_samples.first().time > kWindowMs) {
                m_samples.removeFirst();
            }
            if (dy != 0) {
                m_dragging = true;
                dragUpdate(dy);
            }
            event->accept();
            return true;
        }
        case QEvent::MouseButtonRelease: {
            if (!m_pressed || mouse->button() != Qt::LeftButton) {
                return false;
            }
            m_pressed = false;
            // Read while the samples are still there; they are cleared below.
            const qreal v = releaseVelocity(t, y);
            if (y != m_lastY) {
                dragUpdate(y - m_lastY);
            }
            m_samples.clear();
            const bool dragged = m_dragging;
            m_dragging = false;
            if (dragged) {
                dragEnd(v);
                event->accept();
                return true;
            }
            return false;
        }
        default:
            return false;
    }
}

}  // namespace velora
