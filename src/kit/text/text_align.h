#pragma once

#include <QPainter>
#include <QRectF>

#include "kit/text/shaped_text.h"

namespace velora {

// Where a line sits across its box, by the text's reading direction: the
// start is the right in right-to-left text. Qt's own AlignRight is read by
// ShapedText in the text's direction too (the trailing side), so a physical
// "right" handed to right-to-left text lands on the left; these say what is
// meant.
enum class TextAlign { start, end, center };

// The Qt alignment that means `along` to ShapedText::draw and lineRect.
inline Qt::Alignment alignmentOf(TextAlign along) {
    switch (along) {
        case TextAlign::start:
            return Qt::AlignLeading;
        case TextAlign::end:
            return Qt::AlignTrailing;
        case TextAlign::center:
            return Qt::AlignHCenter;
    }
    return Qt::AlignLeading;
}

// Draws `text` at the start, the end or the centre of `box` by its direction,
// vertically by `vertical` (top, centre or bottom).
inline void drawAligned(const ShapedText& text, QPainter& painter, const QRectF& box,
                        TextAlign along, Qt::Alignment vertical = Qt::AlignTop) {
    text.draw(painter, box, alignmentOf(along) | (vertical & Qt::AlignVertical_Mask));
}

}  // namespace velora
