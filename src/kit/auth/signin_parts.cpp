#include "kit/auth/signin_parts.h"

#include <QPainter>

#include "kit/controls/button_face.h"
#include "kit/icon/ic.h"
#include "kit/layout/scale_hook.h"
#include "kit/text/shaped_text.h"
#include "kit/theme/display_scale.h"
#include "kit/theme/kit_styles.h"
#include "kit/theme/tokens.h"

namespace velora::signin {

QColor roleColour(const QString& role) {
    if (role == QLatin1String("owner")) {
        return T::brand;
    }
    if (role == QLatin1String("manager")) {
        return QColor(0x7A, 0x5C, 0xD0);
    }
    if (role == QLatin1String("pharmacist")) {
        return T::green;
    }
    return T::orange;
}

TextLink::TextLink(QString text, TextStyle style, QColor rest, QColor hover,
                   std::function<void()> onTap, QWidget* parent)
    : HoverButton(parent),
      m_text(std::move(text)),
      m_style(std::move(style)),
      m_rest(rest),
      m_hover(hover),
      m_action(std::move(onTap)) {
    setOnTap(m_action);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setFocusRadius(8);
    onDisplayScale(this, [this] { updateGeometry(); });
}

void TextLink::setInert(bool inert) {
    setOnTap(inert ? std::function<void()>{} : m_action);
}

QSize TextLink::sizeHint() const {
    const ShapedText text = ShapedText::shape(m_text, m_style);
    return {qCeil(text.width() + dp(12)), qCeil(text.height() + dp(8))};
}

int TextLink::heightForWidth(int width) const {
    ShapedTextOptions options;
    options.width = width - dp(12);
    return qCeil(ShapedText::shape(m_text, m_style, options).height() + dp(8));
}

void TextLink::paintButton(QPainter& painter, const Look& look) {
    ShapedTextOptions options;
    options.width = width() - dp(12);
    options.direction = layoutDirection();
    const TextStyle style = m_style.withColor(T::mix(m_rest, m_hover, look.hover));
    ShapedText::shape(m_text, style, options).draw(painter, QRectF(rect()), Qt::AlignCenter);
}

namespace {
ButtonFace eyeFace(const EyeButton& button) {
    return ButtonFace(ButtonStyle::authEye,
                      {.icon = button.isShown() ? PosIcon::eyeOff : PosIcon::eye},
                      button.layoutDirection());
}
}  // namespace

EyeButton::EyeButton(std::function<void()> onTap, QWidget* parent)
    : HoverButton(std::move(onTap), parent) {
    setObjectName(QStringLiteral("authEyeButton"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusRadius(eyeFace(*this).focusRadius());
    setShown(false);
}

void EyeButton::setShown(bool shown) {
    m_shown = shown;
    setTip(shown ? QStringLiteral("إخفاء كلمة المرور") : QStringLiteral("إظهار كلمة المرور"));
    update();
}

QSize EyeButton::sizeHint() const {
    return eyeFace(*this).sizeHint();
}

void EyeButton::paintButton(QPainter& painter, const Look& look) {
    eyeFace(*this).paint(painter, QRectF(rect()), look.enabled, look.hover);
}

}  // namespace velora::signin
