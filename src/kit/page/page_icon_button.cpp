#include "kit/page/page_icon_button.h"

#include "kit/controls/button_face.h"
#include "kit/theme/display_scale.h"
#include "kit/theme/kit_styles.h"

namespace velora {

namespace {
ButtonFace iconFace(const PageIconButton& button, std::optional<QColor> rest) {
    return ButtonFace(button.isDanger() ? ButtonStyle::pageIconDanger : ButtonStyle::pageIcon,
                      {.icon = button.icon(), .restInk = rest}, button.layoutDirection());
}
}  // namespace

PageIconButton::PageIconButton(PosIcon icon, std::function<void()> onTap, QString tooltip,
                               bool danger, QWidget* parent)
    : HoverButton(parent), m_icon(icon), m_danger(danger) {
    setObjectName(QStringLiteral("pageIconButton"));
    setAccessibleName(tooltip);
    setFocusRadius(iconFace(*this, m_rest).focusRadius());
    setTip(tooltip);
    setOnTap(std::move(onTap));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void PageIconButton::setIcon(PosIcon icon, std::optional<QColor> rest) {
    m_icon = icon;
    m_rest = rest;
    update();
}

QColor PageIconButton::tint() const {
    return iconFace(*this, m_rest).fill(isActive(), look().hover);
}

QColor PageIconButton::iconColor() const {
    return iconFace(*this, m_rest).ink(isActive(), look().hover);
}

QSize PageIconButton::sizeHint() const {
    return iconFace(*this, m_rest).sizeHint();
}

void PageIconButton::paintButton(QPainter& painter, const Look&) {
    const Look now = look();
    iconFace(*this, m_rest).paint(painter, QRectF(rect()), now.enabled, now.hover);
}

}  // namespace velora
