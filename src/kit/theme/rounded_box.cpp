#include "kit/theme/rounded_box.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace velora {

void paintRoundedBox(QPainter& painter, const QRectF& rect, qreal radius, const QColor& fill,
                     const QColor& border, qreal borderWidth) {
    paintRoundedBox(painter, rect, radius, fill.alpha() > 0 ? QBrush(fill) : QBrush(), border,
                    borderWidth);
}

void paintRoundedBox(QPainter& painter, const QRectF& rect, qreal radius, const QBrush& fill,
                     const QColor& border, qreal borderWidth) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal inset = border.alpha() > 0 ? borderWidth / 2 : 0;
    const QRectF box = rect.adjusted(inset, inset, -inset, -inset);
    const qreal r = std::min(radius, std::min(box.width(), box.height()) / 2);
    QPainterPath path;
    path.addRoundedRect(box, r, r);
    if (fill.style() != Qt::NoBrush) {
        painter.fillPath(path, fill);
    }
    if (border.alpha() > 0) {
        painter.setPen(QPen(border, borderWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(path);
    }
    painter.restore();
}

}  // namespace velora
