#include "kit/auth/auth_inline_button.h"

#include <QPainter>
#include <QPainterPath>

#include "kit/layout/scale_hook.h"
#include "kit/text/icon_label_row.h"
#include "kit/theme/app_text.h"
#include "kit/theme/display_scale.h"
#include "kit/theme/tokens.h"

namespace velora {

namespace {
constexpr qreal kInlineButtonHeight = 32;
const QColor kInlineButtonHover{0x00, 0x95, 0xC9};

TextStyle inlineButtonLabelStyle() {
    return AppText::sans(12.5).withWeight(700).withColor(T::white);
}
}  // namespace

AuthInlineButton::AuthInlineButton(QString label, std::function<void()> action, PosIcon icon,
                                   QWidget* parent)
    : HoverButton(std::move(action), parent), m_label(std::move(label)), m_icon(icon) {
    setObjectName(QStringLiteral("authInlineButton"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusRadius(kInlineButtonHeight / 2);
    onDisplayScale(this, [this] { updateGeometry(); });
}

QSize AuthInlineButton::sizeHint() const {
    const IconLabelRow row(m_icon, dp(15), dp(6), m_label, inlineButtonLabelStyle(), 0,
                           layoutDirection());
    return {qCeil(row.width() + dp(28)), dpi(kInlineButtonHeight)};
}

void AuthInlineButton::paintButton(QPainter& painter, const Look& look) {
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF pill = QRectF(rect());
    QPainterPath path;
    path.addRoundedRect(pill, pill.height() / 2, pill.height() / 2);
    QColor fill = T::mix(T::brand, kInlineButtonHover, look.hover);
    if (!look.enabled) {
        fill = T::withAlpha(T::brand, 0x80);
    }
    painter.fillPath(path, fill);
    const IconLabelRow row(m_icon, dp(15), dp(6), m_label, inlineButtonLabelStyle(),
                           pill.width() - dp(20), layoutDirection());
    row.paint(painter, pill, T::white);
}

}  // namespace velora
