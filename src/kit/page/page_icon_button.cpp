#include "kit/page/page_icon_button.h"

#include <QPainter>

#include "kit/icon/ic.h"
#include "kit/page/page_paint_p.h"

namespace velora {

PageIconButton::PageIconButton(PosIcon icon, std::function<void()> onTap, QString tooltip,
                               bool danger, QWidget* parent)
    : HoverButton(parent), m_icon(icon), m_danger(danger) {
    setObjectName(QStringLiteral("pageIconButton"));
    setAccessibleName(tooltip);
    setFocusRadius(9);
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
    const QColor base = m_danger ? T::orangeSoft : T::hoverTint;
    return T::mix(T::clearOf(base), base, look().hover);
}

QColor PageIconButton::iconColor() const {
    return T::mix(m_rest.value_or(T::muted), m_danger ? T::orange : T::brand, look().hover);
}

QSize PageIconButton::sizeHint() const {
    return dpSize(32, 32);
}

void PageIconButton::paintButton(QPainter& painter, const Look&) {
    const QRectF box = QRectF(rect());
    paintRoundedBox(painter, box, dp(9), tint());
    const qreal side = dp(17);
    Ic::paint(painter, QRectF(box.center() - QPointF(side / 2, side / 2), QSizeF(side, side)),
              m_icon, iconColor());
}

}  // namespace velora
