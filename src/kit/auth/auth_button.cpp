#include "kit/auth/auth_button.h"

#include <QPainter>
#include <QPainterPath>

#include "kit/controls/pos_spinner.h"
#include "kit/layout/scale_hook.h"
#include "kit/text/shaped_text.h"
#include "kit/theme/app_text.h"
#include "kit/theme/display_scale.h"
#include "kit/theme/shadow_painter.h"
#include "kit/theme/tokens.h"

namespace velora {

namespace {
constexpr qreal kAuthButtonHeight = 50;
constexpr qreal kAuthButtonRadius = 14;

QList<BoxShadow> brandShadow() {
    return T::lift(T::brand, 10, 0x47, 5);
}
// The bar keeps the fields' halo inset at its sides and room for its shadow
// below.
constexpr qreal kAuthButtonSide = 4;
constexpr qreal kTop = 2;
constexpr qreal kAuthButtonBottom = 14;
}  // namespace

AuthButton::AuthButton(QString label, std::function<void()> action, QWidget* parent)
    : HoverButton(parent), m_label(std::move(label)), m_action(std::move(action)), m_active(this) {
    setObjectName(QStringLiteral("authButton"));
    m_spinner = new PosSpinner(T::white, 2.4, 20, this);
    m_spinner->setObjectName(QStringLiteral("authButtonSpinner"));
    m_spinner->hide();
    m_active.setDuration(kTweenMs);
    connect(&m_active, &QVariantAnimation::valueChanged, this, [this] { update(); });
    m_active.setStartValue(isActiveButton() ? 1.0 : 0.0);
    m_active.setEndValue(isActiveButton() ? 1.0 : 0.0);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFocusRadius(kAuthButtonRadius);
    onDisplayScale(this, [this] { updateGeometry(); });
    refresh();
}

void AuthButton::setLabel(const QString& label) {
    m_label = label;
    update();
}

void AuthButton::setAction(std::function<void()> action) {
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
    setOnTap(active ? m_action : std::function<void()>{});
    const QVariant from = m_active.currentValue();
    m_active.stop();
    m_active.setStartValue(from);
    m_active.setEndValue(active || m_busy ? 1.0 : 0.0);
    m_active.start();
    m_spinner->setVisible(m_busy);
    update();
}

QSize AuthButton::sizeHint() const {
    const qreal w = ShapedText::naturalWidth(m_label, AppText::sans(15).withWeight(800));
    return {qCeil(w) + dpi(40 + 2 * kAuthButtonSide),
            dpi(kAuthButtonHeight + kTop + kAuthButtonBottom)};
}

QSize AuthButton::minimumSizeHint() const {
    return {dpi(80 + 2 * kAuthButtonSide), dpi(kAuthButtonHeight + kTop + kAuthButtonBottom)};
}

void AuthButton::resizeEvent(QResizeEvent* event) {
    HoverButton::resizeEvent(event);
    const QSize s = m_spinner->sizeHint();
    const int barMiddle = dpi(kTop) + dpi(kAuthButtonHeight) / 2;
    m_spinner->setGeometry(QRect(QPoint((width() - s.width()) / 2, barMiddle - s.height() / 2), s));
}

void AuthButton::paintButton(QPainter& painter, const Look& look) {
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bar = QRectF(rect()).adjusted(dp(kAuthButtonSide), dp(kTop), -dp(kAuthButtonSide),
                                               -dp(kAuthButtonBottom));
    const qreal radius = dp(kAuthButtonRadius);
    const qreal on = m_active.currentValue().toReal();
    if (on > 0) {
        painter.save();
        painter.setOpacity(on);
        paintShadows(painter, bar.translated(0, look.press * dp(1)), radius, brandShadow());
        painter.restore();
    }
    QPainterPath path;
    path.addRoundedRect(bar, radius, radius);
    painter.fillPath(path, T::line);
    if (on > 0) {
        QLinearGradient gradient(bar.topRight(), bar.bottomLeft());
        gradient.setColorAt(0, T::mix(T::brand, T::white, 0.08 * look.hover));
        gradient.setColorAt(1, T::brandDeep);
        painter.save();
        painter.setOpacity(on);
        painter.fillPath(path, gradient);
        painter.restore();
    }
    if (m_busy) {
        return;
    }
    const TextStyle style =
        AppText::sans(15).withWeight(800).withColor(T::mix(T::muted, T::white, on));
    ShapedTextOptions options;
    options.width = bar.width() - dp(24);
    options.singleLine = true;
    options.direction = layoutDirection();
    const ShapedText text = ShapedText::shape(m_label, style, options);
    text.draw(painter, bar, Qt::AlignCenter);
}

}  // namespace velora
