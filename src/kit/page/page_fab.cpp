#include "kit/page/page_fab.h"

#include <QPainter>

#include <cmath>

#include "kit/controls/button_face.h"
#include "kit/theme/display_scale.h"
#include "kit/theme/kit_styles.h"
#include "kit/theme/shadow_painter.h"

namespace velora {

namespace {

ButtonFace fabFace(const PageFab& fab) {
    return ButtonFace(ButtonStyle::pageFab, {.icon = PosIcon::plus}, fab.layoutDirection());
}

}  // namespace

PageFab::PageFab(QString label, std::function<void()> onTap, QWidget* parent)
    : HoverButton(parent), m_label(std::move(label)) {
    setObjectName(QStringLiteral("pageFab"));
    setAccessibleName(m_label);
    setTip(m_label);
    setFocusRadius(fabFace(*this).focusRadius());
    setOnTap(std::move(onTap));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

qreal PageFab::shadowRoom() {
    return shadowExtent(
        ButtonFace(ButtonStyle::pageFab, {}, Qt::RightToLeft).shadows(true).first());
}

QRectF PageFab::circleRect() const {
    const qreal room = dp(shadowRoom());
    const qreal side = dp(ButtonStyle::pageFab.height);
    return {room, room, side, side};
}

qreal PageFab::scaleNow() const {
    return isActive() ? 1 - ButtonStyle::pageFab.pressShrink * look().press : 1;
}

QColor PageFab::fill() const {
    return fabFace(*this).fill(isActive(), look().hover);
}

QSize PageFab::sizeHint() const {
    const int side =
        static_cast<int>(std::ceil(dp(ButtonStyle::pageFab.height) + 2 * dp(shadowRoom())));
    return {side, side};
}

void PageFab::paintButton(QPainter& painter, const Look&) {
    const Look now = look();
    const ButtonFace face = fabFace(*this);
    // The widget keeps the room for the shadow around the circle.
    const QRectF circle = face.boxArea(circleRect(), now.enabled, now.hover, now.press);
    paintShadows(painter, circle, circle.width() / 2, face.shadows(now.enabled));
    face.paint(painter, circleRect(), now.enabled, now.hover, now.press);
}

}  // namespace velora
