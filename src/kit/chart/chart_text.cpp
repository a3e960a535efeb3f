/*
 * Shapes, measures and paints single lines of chart text, and keeps a chart's drawing in a pixmap
 * between paint events. The text overloads shape a line and pass it to the ShapedText overloads,
 * so a caller that paints the same line again can shape it once and use those directly.
 */
#include "kit/chart/chart_text_p.h"

#include "kit/text/shaped_text.h"
#include "kit/theme/colour_roles.h"

namespace velora::chart::detail {

ShapedText shapeLine(const QString& text, const TextStyle& style, bool rtl, qreal maxWidth) {
    ShapedTextOptions options;
    options.singleLine = true;
    options.width = maxWidth;
    options.direction = rtl ? Qt::RightToLeft : Qt::LeftToRight;
    return ShapedText::shape(text, style, options);
}

QSizeF lineSize(const QString& text, const TextStyle& style, bool rtl) {
    return shapeLine(text, style, rtl).size();
}

QRectF paintLine(QPainter& painter, const QString& text, const TextStyle& style, Align align,
                 QPointF at, bool above, bool rtl, qreal maxWidth) {
    return paintLine(painter, shapeLine(text, style, rtl, maxWidth), align, at, above);
}

QRectF paintLine(QPainter& painter, const ShapedText& line, Align align, QPointF at, bool above) {
    const QSizeF size = line.size();
    qreal left = at.x();
    if (align == Align::center) {
        left -= size.width() / 2;
    } else if (align == Align::end) {
        left -= size.width();
    }
    const qreal top = above ? at.y() - size.height() : at.y() - size.height() / 2;
    const QRectF box(QPointF(left, top), size);
    // AlignAbsolute stops Qt from mirroring the left alignment for right-to-left text, since the
    // box is already in place.
    line.draw(painter, box, Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignTop);
    return box;
}

void paintLineIn(QPainter& painter, const QString& text, const TextStyle& style, const QRectF& box,
                 bool rtl) {
    paintLineIn(painter, shapeLine(text, style, rtl), box);
}

void paintLineIn(QPainter& painter, const ShapedText& line, const QRectF& box) {
    painter.save();
    // Intersecting keeps a clip the caller has set. A line too wide for the box is centred, so it
    // loses the same amount on both sides.
    painter.setClipRect(box, Qt::IntersectClip);
    paintLine(painter, line, Align::center, box.center());
    painter.restore();
}

void drawCached(QWidget& widget, QPixmap& cache, bool& dirty, int& paints,
                const std::function<void(QPainter&, qreal, qreal)>& paint) {
    const qreal dpr = widget.devicePixelRatioF();
    // The cache is in device pixels: 200 by 100 at a ratio of 1.5 makes 300 by 150. Only a change
    // of size is noticed here; for other changes the caller must set dirty.
    const QSize px = (QSizeF(widget.size()) * dpr).toSize();
    if (dirty || cache.size() != px) {
        cache = QPixmap(px);
        // Set before the painter opens, so that paint can draw in the widget's logical units.
        cache.setDevicePixelRatio(dpr);
        cache.fill(Roles::none());
        QPainter canvas(&cache);
        paint(canvas, widget.width(), widget.height());
        dirty = false;
        ++paints;
    }
    QPainter p(&widget);
    p.drawPixmap(0, 0, cache);
}

}  // namespace velora::chart::detail
