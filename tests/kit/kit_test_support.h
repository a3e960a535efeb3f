#pragma once

#include <QImage>
#include <QWidget>

namespace velora::kit_test {

// Renders a widget (shown or not) into an image at device pixel ratio 1.
inline QImage render(QWidget& widget) {
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// The share of pixels that are not fully transparent.
inline double coverage(const QImage& image) {
    int painted = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            painted += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
        }
    }
    return image.isNull() ? 0 : double(painted) / (image.width() * image.height());
}

// The colour of the most opaque pixel (strokes' centres).
inline QColor strongest(const QImage& image) {
    QRgb best = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) > qAlpha(best)) {
                best = image.pixel(x, y);
            }
        }
    }
    return QColor::fromRgba(best);
}

}  // namespace velora::kit_test
