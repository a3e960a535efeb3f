/*
 * Supplies the role colour, the text link and the password eye button for sign-in screens. The
 * link measures and paints with the same padding, so the height it reports for a width matches the
 * lines it draws. Both controls hand the tap to the caller's callback; the eye changes state only
 * through setShown.
 */
#include "kit/auth/signin_parts.h"

#include <QPainter>

#include "kit/icon/ic.h"
#include "kit/layout/scale_hook.h"
#include "kit/style/kit_styles.h"
#include "kit/text/shaped_text.h"
#include "kit/theme/colour_roles.h"
#include "kit/theme/display_scale.h"
#include "kit/theme/tokens.h"

namespace velora::signin {

QColor roleColour(const QString& role) {
    if (role == QLatin1String("owner")) {
        return T::brand;
    }
    if (role == QLatin1String("manager")) {
        return Roles::managerRole;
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

// Swaps the installed tap action for an empty one; m_action keeps the original, so setInert(false)
// restores it.
void TextLink::setInert(bool inert) {
    setOnTap(inert ? std::function<void()>{} : m_action);
}

QSize TextLink::sizeHint() const {
    const ShapedText text = ShapedText::shape(m_text, m_style);
    return {qCeil(text.width() + dp(12)), qCeil(text.height() + dp(8))};
}

// Takes off the 12 that sizeHint adds before wrapping: with dp(12) equal to 12, a width of 212
// wraps the text at 200. paintButton must use the same width, or the lines drawn could outgrow
// this height.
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

EyeButton::EyeButton(std::function<void()> onTap, QWidget* parent)
    : Button(st::quietIconButton,
             {.icon = PosIcon::eye,
              .onTap = std::move(onTap),
              .name = QStringLiteral("authEyeButton")},
             parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Sets the first tooltip, which the base constructor was not given.
    setShown(false);
}

void EyeButton::setShown(bool shown) {
    m_shown = shown;
    setTip(shown ? QStringLiteral("إخفاء كلمة المرور") : QStringLiteral("إظهار كلمة المرور"));
    setIcon(shown ? PosIcon::eyeOff : PosIcon::eye);
}

}  // namespace velora::signin
