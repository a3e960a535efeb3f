/*
 * Paints a text into a box in two ways: fitLine shapes it at full size and scales the painter,
 * while elidedLine shapes it to the box's width and draws it unscaled. Neither keeps state of its
 * own between calls.
 */
#pragma once

#include <QPainter>
#include <QRectF>
#include <QString>
#include <QStyle>

#include <algorithm>

#include "kit/text/shaped_text.h"

namespace velora {

// One line of text shrunk as a whole (never enlarged) until it fits `box`,
// placed by `align` in the text's direction and centred vertically.
inline void fitLine(QPainter& painter, const QString& text, const TextStyle& style,
                    const QRectF& box, Qt::Alignment align,
                    Qt::LayoutDirection direction = Qt::RightToLeft) {
    ShapedTextOptions options;
    options.direction = direction;
    const ShapedText shaped = ShapedText::shape(text, style, options);
    const QSizeF natural = shaped.size();
    // A box of 100 by 20 and a text of 200 by 25 give the least of 1, 0.5 and 0.8, so the line is
    // drawn at 100 by 12.5.
    const qreal factor = std::min({1.0, natural.width() > 0 ? box.width() / natural.width() : 1.0,
                                   natural.height() > 0 ? box.height() / natural.height() : 1.0});
    if (factor <= 0) {
        return;
    }
    const QSizeF size = natural * factor;
    // In a right-to-left line AlignLeft comes out as the right edge, unless AlignAbsolute is set.
    const Qt::Alignment horizontal =
        QStyle::visualAlignment(direction, align) & Qt::AlignHorizontal_Mask;
    qreal x = box.left();
    if (horizontal & Qt::AlignHCenter) {
        x = box.center().x() - size.width() / 2;
    } else if (horizontal & Qt::AlignRight) {
        x = box.right() - size.width();
    }
    const qreal y = box.center().y() - size.height() / 2;
    painter.save();
    painter.translate(x, y);
    painter.scale(factor, factor);
    // The side is already resolved in x; AlignAbsolute keeps draw from mirroring it a second time.
    shaped.draw(painter, QRectF(QPointF(0, 0), natural), Qt::AlignLeft | Qt::AlignAbsolute);
    painter.restore();
}

// One line cut with an ellipsis at `box`'s width, centred vertically.
inline void elidedLine(QPainter& painter, const QString& text, const TextStyle& style,
                       const QRectF& box, Qt::Alignment align,
                       Qt::LayoutDirection direction = Qt::RightToLeft) {
    ShapedTextOptions options;
    options.width = box.width();
    options.singleLine = true;
    options.direction = direction;
    const ShapedText shaped = ShapedText::shape(text, style, options);
    const qreal h = shaped.height();
    // The box has the line's own height, so a vertical flag in `align` moves nothing; draw
    // resolves the horizontal one by direction.
    shaped.draw(painter, QRectF(box.left(), box.center().y() - h / 2, box.width(), h), align);
}

}  // namespace velora
