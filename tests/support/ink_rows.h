// Where a widget draws its text: the row of `part` (a descendant of `owner`,
// drawn as `owner` draws it) that holds the most ink. For a line of text that
// is its baseline, where the kashida and the feet of Latin letters run.
#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>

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

}  // namespace velora::testing
