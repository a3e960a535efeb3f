#include "kit/controls/button.h"

#include <QEvent>
#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>

#include "kit/controls/pos_spinner.h"
#include "kit/layout/display_scaler.h"
#include "kit/theme/shadow_painter.h"

namespace velora {

Button::Button(const ButtonStyle& style, ButtonOptions options, QWidget* parent)
    : HoverButton(parent),
      m_style(&style),
      m_label(std::move(options.label)),
      m_icon(options.icon),
      m_action(std::move(options.onTap)),
      m_busy(options.busy),
      m_expand(options.expand) {
    setObjectName(options.name);
    setAccessibleName(m_label);
    setSizePolicy(m_expand ? QSizePolicy::Expanding : QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFocusRadius(face().focusRadius());
    if (!options.tooltip.isEmpty()) {
        setTip(options.tooltip);
    }
    if (m_busy) {
        ensureSpinner();
    }
    refresh();
}

void Button::setButtonStyle(const ButtonStyle& style) {
    m_style = &style;
    setFocusRadius(face().focusRadius());
    updateGeometry();
    update();
    emit lookChanged();
}

void Button::setLabel(const QString& label) {
    m_label = label;
    setAccessibleName(label);
    updateGeometry();
    update();
}

void Button::setIcon(std::optional<PosIcon> icon, std::optional<QColor> rest) {
    m_icon = icon;
    m_restInk = rest;
    update();
}

void Button::setOnTap(std::function<void()> onTap) {
    m_action = std::move(onTap);
    refresh();
}

void Button::setBusy(bool busy) {
    if (busy == m_busy) {
        return;
    }
    m_busy = busy;
    if (busy) {
        ensureSpinner();
    }
    refresh();
}

PosSpinner* Button::ensureSpinner() {
    if (!m_spinner) {
        // Grey, as the busy button itself; in the ink of a button that stays
        // lit.
        const QColor colour = m_style->busyLit ? face().ink(true, 0) : face().ink(false, 0);
        const qreal side = m_style->spinnerSide > 0 ? m_style->spinnerSide : ButtonFace::kSpinner;
        m_spinner = new PosSpinner(colour, m_style->spinnerStroke, side, this);
        m_spinner->setObjectName(objectName() + QStringLiteral("Spinner"));
        m_spinner->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_spinner->setVisible(m_busy);
        placeSpinner();
    }
    return m_spinner;
}

void Button::refresh() {
    // The surface reacts only while enabled: a busy or actionless button is
    // inert, shows no hover and runs nothing.
    HoverButton::setOnTap(m_busy ? std::function<void()>() : m_action);
    if (m_spinner) {
        m_spinner->setVisible(m_busy);
    }
    if (m_style->fadeMs > 0) {
        const qreal target = isLit() ? 1.0 : 0.0;
        if (!m_litTween) {
            // Made at rest in the first look: only later changes fade.
            m_litTween = new QVariantAnimation(this);
            m_litTween->setDuration(m_style->fadeMs);
            m_litTween->setStartValue(target);
            m_litTween->setEndValue(target);
            connect(m_litTween, &QVariantAnimation::valueChanged, this, [this] { update(); });
        } else if (m_litTween->endValue().toReal() != target) {
            const QVariant from = m_litTween->currentValue();
            m_litTween->stop();
            m_litTween->setStartValue(from);
            m_litTween->setEndValue(target);
            m_litTween->start();
        }
    }
    placeSpinner();
    updateGeometry();
    update();
    emit lookChanged();
}

qreal Button::litShare() const {
    if (m_litTween) {
        return m_litTween->currentValue().toReal();
    }
    return isLit() ? 1.0 : 0.0;
}

QRectF Button::boxRect() const {
    return face().boxRect(QRectF(rect()));
}

ButtonContent Button::faceContent() const {
    return {
        .label = m_label, .icon = m_icon, .busy = m_busy, .restInk = m_restInk, .spread = m_expand};
}

ButtonFace Button::face() const {
    return ButtonFace(*m_style, faceContent(), layoutDirection());
}

QColor Button::fill() const {
    return face().fill(isLit(), look().hover);
}

QColor Button::ink() const {
    return face().ink(isLit(), look().hover);
}

QColor Button::border() const {
    return face().border(isLit(), look().hover);
}

QList<BoxShadow> Button::shadows() const {
    return m_style->ownShadow ? QList<BoxShadow>() : face().shadows(isEnabledButton());
}

qreal Button::lift() const {
    const Look now = look();
    return face().lift(isEnabledButton(), now.hover, now.press);
}

qreal Button::labelScale() const {
    return face().labelScale(width());
}

bool Button::isLabelElided() const {
    return face().isLabelElided(width());
}

QSize Button::sizeHint() const {
    return face().sizeHint();
}

QSize Button::minimumSizeHint() const {
    return face().minimumSizeHint();
}

void Button::placeSpinner() {
    // Only a shown spinner is placed: finding its place measures the label,
    // and a list of buttons laid out again would measure every one for a
    // spinner nobody sees. Turning busy places it.
    if (m_spinner && m_busy) {
        m_spinner->setGeometry(face().spinnerRect(size()));
    }
}

void Button::resizeEvent(QResizeEvent* event) {
    HoverButton::resizeEvent(event);
    placeSpinner();
}

bool Button::event(QEvent* event) {
    if (event->type() == DisplayScaler::ScaleChange) {
        updateGeometry();
        placeSpinner();
    } else if (event->type() == QEvent::LayoutDirectionChange) {
        placeSpinner();
    }
    return HoverButton::event(event);
}

void Button::paintButton(QPainter& painter, const Look& look) {
    const ButtonFace shown = face();
    const QRectF area(rect());
    const qreal on = litShare();
    if (m_style->ownShadow && on > 0) {
        // In the room below the box, sinking a pixel while pressed.
        painter.save();
        painter.setOpacity(on);
        paintShadows(painter, shown.boxRect(area).translated(0, look.press * dp(1)),
                     dp(m_style->radius), shown.shadows(true));
        painter.restore();
    }
    if (m_litTween) {
        // The inert look, and the enabled one fading in over it.
        shown.paint(painter, area, false, 0);
        if (on > 0) {
            painter.save();
            painter.setOpacity(on);
            shown.paint(painter, area, true, look.hover, look.press);
            painter.restore();
        }
    } else {
        shown.paint(painter, area, isLit(), look.hover, look.press);
    }
    // A box kept in from the edges leaves the surface's ring its own room.
    const bool roomed = m_style->roomSide > 0 || m_style->roomTop > 0;
    if (!showsFocusRing() || m_style->outlined || roomed || fill().alpha() < 255 ||
        border().alpha() > 0) {
        return;
    }
    // On a box filled to its edge the brand ring the surface draws next is
    // lost in the fill (the brand's own buttons): a second ring in the
    // label's ink runs just inside it.
    const qreal w = std::max<qreal>(2, dp(2));
    const QRectF ring = QRectF(rect()).adjusted(1.5 * w, 1.5 * w, -1.5 * w, -1.5 * w);
    const qreal radius = std::min(std::max<qreal>(0, dp(face().focusRadius()) - w),
                                  std::min(ring.width(), ring.height()) / 2);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(ink(), w));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(ring, radius, radius);
    painter.restore();
}

}  // namespace velora
