#include "kit/auth/auth_button.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include "kit/controls/pos_spinner.h"
#include "kit/text/shaped_text.h"
#include "kit/theme/colour_roles.h"
#include "kit/theme/display_scale.h"
#include "kit/theme/shadow_painter.h"
#include "kit/theme/tokens.h"

namespace velora {

namespace {
// The bar keeps the fields' halo inset at its sides and room for its shadow
// below.
constexpr qreal kSide = 4;
constexpr qreal kTop = 2;
constexpr qreal kBottom = 14;
}  // namespace

AuthButton::AuthButton(QString label, std::function<void()> action, QWidget* parent)
    : Button(AuthButton::style(), {.label = std::move(label), .name = QStringLiteral("authButton")},
             parent),
      m_action(std::move(action)),
      m_active(this) {
    m_spinner = new PosSpinner(T::white, 2.4, 20, this);
    m_spinner->setObjectName(QStringLiteral("authButtonSpinner"));
    m_spinner->hide();
    m_active.setDuration(kTweenMs);
    connect(&m_active, &QVariantAnimation::valueChanged, this, [this] { update(); });
    m_active.setStartValue(isActiveButton() ? 1.0 : 0.0);
    m_active.setEndValue(isActiveButton() ? 1.0 : 0.0);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    refresh();
}

void AuthButton::setOnTap(std::function<void()> action) {
    m_action = std::move(action);
    refresh();
}

void AuthButton::setBusy(bool busy) {
    if (m_busy != busy) {
        m_busy = busy;
        refresh();
    }
}

void AuthButton::setAllowed(bool allowed) {
    if (m_allowed != allowed) {
        m_allowed = allowed;
        refresh();
    }
}

void AuthButton::refresh() {
    const bool active = isActiveButton();
    Button::setOnTap(active ? m_action : std::function<void()>{});
    const QVariant from = m_active.currentValue();
    m_active.stop();
    m_active.setStartValue(from);
    m_active.setEndValue(active || m_busy ? 1.0 : 0.0);
    m_active.start();
    m_spinner->setVisible(m_busy);
    update();
}

const ButtonStyle& AuthButton::style() {
    static const ButtonStyle style{.height = 50,
                                   .padding = 20,
                                   .radius = 14,
                                   .textSize = 15,
                                   .weight = 800,
                                   .tone = Roles::accent,
                                   .labelPadding = 12,
                                   .restFill = Roles::none(),
                                   .offFill = Roles::surface.strong,
                                   .restInk = Roles::accent.on,
                                   .offInk = Roles::ink.soft};
    return style;
}

QRectF AuthButton::barRect() const {
    return QRectF(rect()).adjusted(dp(kSide), dp(kTop), -dp(kSide), -dp(kBottom));
}

ButtonContent AuthButton::faceContent() const {
    // The spinner is this button's own, in place of the label.
    return {.label = m_busy ? QString() : label()};
}

QSize AuthButton::sizeHint() const {
    const qreal w = ShapedText::naturalWidth(label(), buttonStyle().label());
    return {qCeil(w) + dpi(40 + 2 * kSide), dpi(buttonStyle().height + kTop + kBottom)};
}

QSize AuthButton::minimumSizeHint() const {
    return {dpi(80 + 2 * kSide), dpi(buttonStyle().height + kTop + kBottom)};
}

void AuthButton::resizeEvent(QResizeEvent* event) {
    Button::resizeEvent(event);
    const QSize s = m_spinner->sizeHint();
    const int barMiddle = dpi(kTop) + dpi(buttonStyle().height) / 2;
    m_spinner->setGeometry(QRect(QPoint((width() - s.width()) / 2, barMiddle - s.height() / 2), s));
}

void AuthButton::paintButton(QPainter& painter, const Look& look) {
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bar = barRect();
    const qreal radius = dp(buttonStyle().radius);
    const ButtonFace shown = face();
    const qreal on = m_active.currentValue().toReal();
    if (on > 0) {
        painter.save();
        painter.setOpacity(on);
        paintShadows(painter, bar.translated(0, look.press * dp(1)), radius,
                     T::lift(Roles::accent.base, 10, 0x47, 5));
        painter.restore();
    }
    // The grey bar, and the lit one fading in over it: the gradient, then
    // the face's clear box and label.
    shown.paint(painter, bar, false, 0);
    if (on > 0) {
        QPainterPath path;
        path.addRoundedRect(bar, radius, radius);
        QLinearGradient gradient(bar.topRight(), bar.bottomLeft());
        gradient.setColorAt(0, T::mix(Roles::accent.base, T::white, 0.08 * look.hover));
        gradient.setColorAt(1, Roles::accent.strong);
        painter.save();
        painter.setOpacity(on);
        painter.fillPath(path, gradient);
        shown.paint(painter, bar, true, look.hover, look.press);
        painter.restore();
    }
}

}  // namespace velora
