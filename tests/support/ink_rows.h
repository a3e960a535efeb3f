// Where a widget draws its text: the row of `part` (a descendant of `owner`,
// drawn as `owner` draws it) that holds the most ink. For a line of text that
// is its baseline, where the kashida and the feet of Latin letters run.
#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>

#include <QList>
#include <QRect>

#include <algorithm>

namespace velora::testing {

inline int inkiestRow(QWidget& owner, QWidget& part) {
    const QImage image =
        owner.grab().toImage().copy(QRect(part.mapTo(&owner, QPoint()), part.size()));
    int best = -1;
    int most = 0;
    for (int y = 0; y < image.height(); ++y) {
        int dark = 0;
        for (int x = 0; x < image.width(); ++x) {
            // The ink colour, not a focused box's brand border.
            const QColor c = image.pixelColor(x, y);
            dark += std::max({c.red(), c.green(), c.blue()}) < 100 ? 1 : 0;
        }
        if (dark > most) {
            most = dark;
            best = y;
        }
    }
    return best;
}

// `widget` alone on a transparent layer at its size, children included.
inline QImage inkLayer(QWidget& widget) {
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// The pixels where two renderings of one part differ (a part drawn with its
// text and without it: the text's ink), opaque on a transparent layer.
inline QImage inkBetween(const QImage& with, const QImage& without) {
    QImage ink(with.size(), QImage::Format_ARGB32_Premultiplied);
    ink.fill(Qt::transparent);
    for (int y = 0; y < with.height(); ++y) {
        for (int x = 0; x < with.width(); ++x) {
            if (with.pixel(x, y) != without.pixel(x, y)) {
                ink.setPixel(x, y, qRgba(0, 0, 0, 255));
            }
        }
    }
    return ink;
}

inline bool rowInked(const QImage& layer, int y, const QRect& box) {
    for (int x = box.left(); x <= box.right(); ++x) {
        if (qAlpha(layer.pixel(x, y)) > 0) {
            return true;
        }
    }
    return false;
}

// Whether ink lies on the first or last pixel row of `box` (the whole layer
// when empty): a glyph that reaches them has been cut by its box.
inline bool inkOnEdgeRows(const QImage& layer, QRect box = {}) {
    box = box.isEmpty() ? layer.rect() : box & layer.rect();
    return box.isEmpty() || rowInked(layer, box.top(), box) || rowInked(layer, box.bottom(), box);
}

// The bands of inked rows in `box` parted by at least one clear row: for
// lines of running text one a line, so lines whose marks run into the line
// above (or a line cut off below its box) make the count fall short.
inline int inkBands(const QImage& layer, QRect box = {}) {
    box = box.isEmpty() ? layer.rect() : box & layer.rect();
    int bands = 0;
    bool in = false;
    for (int y = box.top(); y <= box.bottom(); ++y) {
        const bool ink = rowInked(layer, y, box);
        bands += ink && !in ? 1 : 0;
        in = ink;
    }
    return bands;
}

// The lines of text drawn in `box`: the bands of inked rows parted by clear
// rows, leaving out bands far thinner than the tallest (a row of dots or a
// mark standing clear of its line). Lines whose marks run into the line
// above make one band, so the count falls short.
inline int inkLines(const QImage& layer, QRect box = {}) {
    box = box.isEmpty() ? layer.rect() : box & layer.rect();
    QList<int> heights;
    int run = 0;
    for (int y = box.top(); y <= box.bottom() + 1; ++y) {
        if (y <= box.bottom() && rowInked(layer, y, box)) {
            ++run;
        } else if (run > 0) {
            heights << run;
            run = 0;
        }
    }
    const int tallest = heights.isEmpty() ? 0 : *std::max_element(heights.begin(), heights.end());
    return static_cast<int>(std::count_if(heights.begin(), heights.end(),
                                          [tallest](int h) { return h * 5 >= tallest * 2; }));
}

}  // namespace velora::testing
