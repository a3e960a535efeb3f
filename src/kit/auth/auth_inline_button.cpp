#include "kit/auth/auth_inline_button.h"

#include "kit/controls/button_face.h"
#include "kit/layout/scale_hook.h"
#include "kit/theme/kit_styles.h"

namespace velora {

namespace {
ButtonFace inlineFace(const AuthInlineButton& button, PosIcon icon) {
    return ButtonFace(ButtonStyle::authInline, {.label = button.label(), .icon = icon},
                      button.layoutDirection());
}
}  // namespace

AuthInlineButton::AuthInlineButton(QString label, std::function<void()> action, PosIcon icon,
                                   QWidget* parent)
    : HoverButton(std::move(action), parent), m_label(std::move(label)), m_icon(icon) {
    setObjectName(QStringLiteral("authInlineButton"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusRadius(inlineFace(*this, m_icon).focusRadius());
    onDisplayScale(this, [this] { updateGeometry(); });
}

QSize AuthInlineButton::sizeHint() const {
    return inlineFace(*this, m_icon).sizeHint();
}

void AuthInlineButton::paintButton(QPainter& painter, const Look& look) {
    inlineFace(*this, m_icon).paint(painter, QRectF(rect()), look.enabled, look.hover);
}

}  // namespace velora
