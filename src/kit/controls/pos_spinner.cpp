/*
 * Shows a turning arc by rotating a cached pixmap. The animation runs from showEvent() to
 * hideEvent(), and each new value asks for a repaint; paintEvent() then takes the pixmap from
 * ring() and draws it at the current angle. ring() paints the arc again only when its key changes.
 */
#include "kit/controls/pos_spinner.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <numbers>

#include "kit/theme/colour_roles.h"
#include "kit/theme/display_scale.h"

namespace velora {

PosSpinner::PosSpinner(QColor color, qreal strokeWidth, qreal size, QWidget* parent)
    : QWidget(parent),
      m_color(std::move(color)),
      m_stroke(strokeWidth),
      m_size(size),
      m_rotation(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("posSpinner"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_rotation->setStartValue(0.0);
    m_rotation->setEndValue(360.0);
    m_rotation->setDuration(kTurnMs);
    // Loops without end, so only hiding or destroying the spinner halts it.
    m_rotation->setLoopCount(-1);
    connect(m_rotation, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

void PosSpinner::setColor(const QColor& color) {
    if (color == m_color) {
        return;
    }
    m_color = color;
    m_ringKey.clear();
    update();
}

qreal PosSpinner::angle() const {
    return m_rotation->currentValue().toReal();
}

QSize PosSpinner::sizeHint() const {
    return {dpi(m_size), dpi(m_size)};
}

void PosSpinner::showEvent(QShowEvent* event) {
    m_rotation->start();
    QWidget::showEvent(event);
}

void PosSpinner::hideEvent(QHideEvent* event) {
    // Paused rather than stopped: the angle is kept, and a hidden spinner asks for no repaints.
    m_rotation->pause();
    QWidget::hideEvent(event);
}

const QPixmap& PosSpinner::ring(qreal dpr) {
    const qreal side = dp(m_size);
    // The key holds what can change the pixels: colour, scaled side and device pixel ratio. The
    // stroke is left out because it is fixed at construction; one that could change would have to
    // join the key.
    const QString key = QStringLiteral("%1:%2:%3").arg(m_color.rgba()).arg(side).arg(dpr);
    if (key == m_ringKey) {
        return m_ring;
    }
    ++m_ringPaints;
    m_ringKey = key;
    // Rounded up so the arc is not cut off: a side of 26 at a ratio of 1.25 is 32.5, so 33 pixels.
    // The floor of 1 keeps the image valid for a tiny side.
    const int px = std::max(1, static_cast<int>(std::ceil(side * dpr)));
    QImage image(px, px, QImage::Format_ARGB32_Premultiplied);
    image.fill(Roles::none());
    {
        // The painter must end before the image is moved into the pixmap, hence the inner block.
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(dpr, dpr);
        const qreal stroke = dp(m_stroke);
        // The pen straddles its path, so the box shrinks by half a stroke on each side: 2.6 on a
        // side of 26 gives a box at 1.3, 23.4 wide.
        const QRectF box(stroke / 2, stroke / 2, side - stroke, side - stroke);
        QPen pen(m_color, stroke);
        pen.setCapStyle(Qt::RoundCap);
        p.setPen(pen);
        // Qt's angles run counter-clockwise in 1/16 degree: a clockwise sweep
        // is negative.
        const qreal sweepDeg = 4.7 * 180.0 / std::numbers::pi;
        // 4.7 radians are about 269.29 degrees, which makes -4309 sixteenths.
        p.drawArc(box, 0, -static_cast<int>(std::lround(sweepDeg * 16)));
    }
    m_ring = QPixmap::fromImage(std::move(image));
    m_ring.setDevicePixelRatio(dpr);
    return m_ring;
}

void PosSpinner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const qreal side = dp(m_size);
    const QPointF centre(width() / 2.0, height() / 2.0);
    // With the origin at the widget's centre, the pixmap drawn from minus half its side turns
    // about its own middle.
    p.translate(centre);
    p.rotate(angle());
    p.drawPixmap(QPointF(-side / 2, -side / 2), ring(devicePixelRatioF()));
}

}  // namespace velora
