/*
 * Measures and draws single-line chart labels, and keeps a widget's drawing in a pixmap between
 * paints. lineSize() and paintLine() both go through layOut(), so a label measured with the same
 * text, style and direction takes exactly the room it is drawn in.
 */
#include "app/kit/chart/chart_text_p.h"

#include <QTextLayout>

#include <cmath>
#include <memory>

namespace velora::chart::detail {

namespace {

struct Line {
    std::unique_ptr<QTextLayout> layout;
    QSizeF size;
    qreal ascent = 0;
    // Where the text begins inside its line; paintLine() takes it off again so that the visible
    // left edge lands on the wanted x.
    qreal offset = 0;
};

Line layOut(const QString& text, const TextStyle& style, bool rtl) {
    Line out;
    out.layout = std::make_unique<QTextLayout>(text, style.font());
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setTextDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
    out.layout->setTextOption(option);
    out.layout->beginLayout();
    QTextLine line = out.layout->createLine();
    if (line.isValid()) {
        line.setPosition(QPointF(0, 0));
        // A bounded width keeps a right-to-left line near its own origin.
        line.setLineWidth(std::ceil(line.naturalTextWidth()) + 1);
        out.offset = line.naturalTextRect().left();
        // Read after setLineWidth(), which is what lays out the glyphs. The height is ascent plus
        // descent, without leading.
        out.size = QSizeF(line.naturalTextWidth(), line.ascent() + line.descent());
        out.ascent = line.ascent();
    }
    out.layout->endLayout();
    return out;
}

}  // namespace

QSizeF lineSize(const QString& text, const TextStyle& style, bool rtl) {
    return layOut(text, style, rtl).size;
}

QRectF paintLine(QPainter& painter, const QString& text, const TextStyle& style, Align align,
                 QPointF at, bool above, bool rtl) {
    const Line line = layOut(text, style, rtl);
    // The alignment is physical and does not follow rtl: for a 40 wide text at x 100 the left edge
    // is 100, 80 for center or 60 for end.
    qreal left = at.x();
    if (align == Align::center) {
        left -= line.size.width() / 2;
    } else if (align == Align::end) {
        left -= line.size.width();
    }
    // With above, at.y() is the bottom of the line, otherwise its middle: a height of 16 at y 50
    // gives a top of 34 or 42.
    const qreal top = above ? at.y() - line.size.height() : at.y() - line.size.height() / 2;
    painter.save();
    painter.setPen(style.color);
    line.layout->draw(&painter, QPointF(left - line.offset, top));
    painter.restore();
    return {QPointF(left, top), line.size};
}

void paintLineIn(QPainter& painter, const QString& text, const TextStyle& style, const QRectF& box,
                 bool rtl) {
    painter.save();
    // Text wider than the box is cut equally on both sides, within whatever clip the painter
    // already had.
    painter.setClipRect(box, Qt::IntersectClip);
    paintLine(painter, text, style, Align::center, box.center(), false, rtl);
    painter.restore();
}

void drawCached(QWidget& widget, QPixmap& cache, bool& dirty, int& paints,
                const std::function<void(QPainter&, qreal, qreal)>& paint) {
    const qreal dpr = widget.devicePixelRatioF();
    // The cache is in device pixels: 200 by 100 at a ratio of 1.5 needs 300 by 150. A new size is
    // noticed here, but changed content must be announced through dirty.
    const QSize px = (QSizeF(widget.size()) * dpr).toSize();
    if (dirty || cache.size() != px) {
        cache = QPixmap(px);
        cache.setDevicePixelRatio(dpr);
        cache.fill(Qt::transparent);
        QPainter canvas(&cache);
        paint(canvas, widget.width(), widget.height());
        dirty = false;
        ++paints;
    }
    QPainter p(&widget);
    p.drawPixmap(0, 0, cache);
}

}  // namespace velora::chart::detail
