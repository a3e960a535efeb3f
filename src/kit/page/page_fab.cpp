/*
 * Draws a round add button inside a larger square widget that keeps room for its shadow.
 * shadowRoom() sets that margin, and both sizeHint() and circleRect() build on it, so the circle
 * sits in the middle of the hinted size.
 */
#include "kit/page/page_fab.h"

#include <QPainter>

#include <cmath>

#include "kit/theme/display_scale.h"
#include "kit/theme/shadow_painter.h"

namespace velora {

// The tooltip copies the label before the move into m_label, because the base is initialised
// first.
PageFab::PageFab(QString label, std::function<void()> onTap, QWidget* parent)
    : Button(st::primaryButtonFab,
             {.icon = PosIcon::plus,
              .onTap = std::move(onTap),
              .tooltip = label,
              .name = QStringLiteral("pageFab")},
             parent),
      m_label(std::move(label)) {
    setAccessibleName(m_label);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

ButtonContent PageFab::faceContent() const {
    ButtonContent content = Button::faceContent();
    content.pressShrink = kPressShrink;
    return content;
}

qreal PageFab::shadowRoom() {
    // Measured from the enabled look, so the widget keeps its size when the button has no action.
    // The result is in logical pixels; callers convert it.
    return shadowExtent(
        ButtonFace(st::primaryButtonFab, {}, Qt::RightToLeft).shadows(true).first());
}

QRectF PageFab::circleRect() const {
    const qreal room = dp(shadowRoom());
    const qreal side = dp(st::primaryButtonFab.height);
    return {room, room, side, side};
}

qreal PageFab::scaleNow() const {
    // Half pressed gives 1 - 0.06 * 0.5 = 0.97; an inactive button stays at 1.
    return isActive() ? 1 - kPressShrink * look().press : 1;
}

QSize PageFab::sizeHint() const {
    const int side =
        static_cast<int>(std::ceil(dp(st::primaryButtonFab.height) + 2 * dp(shadowRoom())));
    return {side, side};
}

void PageFab::paintButton(QPainter& painter, const Look&) {
    const Look now = look();
    const ButtonFace f = face();
    // The widget keeps the room for the shadow around the circle.
    const QRectF circle = f.boxArea(circleRect(), now.enabled, now.hover, now.press);
    // The shadow goes down before the face, which covers its middle, and uses the area for the
    // current press so that it follows the circle.
    paintShadows(painter, circle, circle.width() / 2, f.shadows(now.enabled));
    f.paint(painter, circleRect(), now.enabled, now.hover, now.press);
}

}  // namespace velora
