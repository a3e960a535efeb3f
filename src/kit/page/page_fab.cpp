#include "kit/page/page_fab.h"

#include <QPainter>

#include "kit/icon/ic.h"
#include "kit/page/page_paint_p.h"
#include "kit/theme/shadow_painter.h"

namespace velora {

namespace {

constexpr qreal kPageFabSide = 58;
constexpr qreal kPageFabIcon = 26;

QList<BoxShadow> fabShadow() {
    return {BoxShadow{QColor(0x00, 0x87, 0xB7, 0x61), QPointF(0, 8), 22, 0}};
}

}  // namespace

PageFab::PageFab(QString label, std::function<void()> onTap, QWidget* parent)
    : HoverButton(parent), m_label(std::move(label)) {
    setObjectName(QStringLiteral("pageFab"));
    setAccessibleName(m_label);
    setTip(m_label);
    setFocusRadius(kPageFabSide / 2);
    setOnTap(std::move(onTap));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

qreal PageFab::shadowRoom() {
    return shadowExtent(fabShadow().first());
}

QRectF PageFab::circleRect() const {
    const qreal room = dp(shadowRoom());
    return {room, room, dp(kPageFabSide), dp(kPageFabSide)};
}

qreal PageFab::scaleNow() const {
    return isActive() ? 1 - 0.06 * look().press : 1;
}

QColor PageFab::fill() const {
    return isActive() ? T::brand : T::line;
}

QSize PageFab::sizeHint() const {
    const int side = static_cast<int>(std::ceil(dp(kPageFabSide) + 2 * dp(shadowRoom())));
    return {side, side};
}

void PageFab::paintButton(QPainter& painter, const Look&) {
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF full = circleRect();
    const qreal s = scaleNow();
    const QRectF circle(full.center() - QPointF(full.width() * s / 2, full.height() * s / 2),
                        full.size() * s);
    if (isActive()) {
        paintShadows(painter, circle, circle.width() / 2, fabShadow());
    }
    paintRoundedBox(painter, circle, circle.width() / 2, fill());
    const qreal icon = dp(kPageFabIcon) * s;
    Ic::paint(painter, QRectF(circle.center() - QPointF(icon / 2, icon / 2), QSizeF(icon, icon)),
              PosIcon::plus, T::white);
}

}  // namespace velora
