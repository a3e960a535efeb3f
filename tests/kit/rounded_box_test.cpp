// The rounded box drawn from its kept corners against the same box drawn
// along its path: every pixel the same within two levels a channel.

#include <QImage>
#include <QLinearGradient>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>

#include "kit/theme/rounded_box.h"

namespace velora {
namespace {

const QColor kBackground(40, 120, 200);

// A canvas of 240 x 70 logical pixels at `dpr` on the background, painted by
// `paint`.
QImage canvas(qreal dpr, const std::function<void(QPainter&)>& paint) {
    QImage image(static_cast<int>(std::ceil(240 * dpr)), static_cast<int>(std::ceil(70 * dpr)),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(kBackground);
    QPainter painter(&image);
    paint(painter);
    return image;
}

// The largest difference of one channel between the two images, and where.
struct Difference {
    int levels = 0;
    QPoint at;
};

Difference difference(const QImage& a, const QImage& b) {
    Difference most;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            const int d =
                std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                          std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
            if (d > most.levels) {
                most = {d, QPoint(x, y)};
            }
        }
    }
    return most;
}

TEST(RoundedBox, KeptCornersDrawThePathsPixels) {
    const struct {
        const char* name;
        qreal radius;
        QColor fill;
        QColor border;
        qreal borderWidth;
        qreal opacity;
        // Levels a channel. A hairline round a corner of 1 px: the path itself
        // draws that corner up to six levels apart from one whole pixel to
        // the next.
        int tolerance = 2;
    } looks[] = {
        {"square, opaque", 0, QColor(250, 250, 245), QColor(0, 0, 0, 0), 1, 1},
        {"square, hairline", 0, QColor(250, 250, 245), QColor(90, 90, 90), 1, 1},
        {"radius 1", 1, QColor(230, 60, 60), QColor(20, 20, 20), 1, 1, 6},
        {"radius 1, translucent", 1, QColor(230, 60, 60), QColor(20, 20, 20, 160), 1, 1, 6},
        {"small, translucent fill", 6, QColor(255, 255, 255, 120), QColor(0, 0, 0, 0), 1, 1},
        {"small, both translucent", 6, QColor(255, 200, 0, 90), QColor(0, 60, 0, 140), 1, 1},
        {"border only, 2 px", 8, QColor(0, 0, 0, 0), QColor(200, 30, 90), 2, 1},
        {"fractional border", 5, QColor(240, 240, 255), QColor(10, 10, 120, 200), 1.25, 1},
        {"pill", 100, QColor(20, 160, 90), QColor(255, 255, 255), 2, 1},
        {"half opacity", 10, QColor(250, 250, 250), QColor(0, 0, 0), 1, 0.5},
        {"half opacity, fill alone", 10, QColor(250, 250, 250), QColor(0, 0, 0, 0), 1, 0.5},
    };
    // Whole pixels, half pixels (a hairline's middle) and any fraction; long
    // boxes that stretch, small ones drawn whole, and one thinner than its
    // corners.
    const QRectF rects[] = {
        {8, 6, 60, 30},
        {80, 4, 150, 24},
        {10, 40, 16, 16},
        {40.5, 40.5, 90, 22},
        {150.25, 38.625, 70.5, 27.25},
        {232, 10, 5, 50},
    };
    for (const qreal dpr : {1.0, 1.25, 2.0}) {
        for (const auto& look : looks) {
            const auto draw = [&](bool kept) {
                return canvas(dpr, [&](QPainter& painter) {
                    painter.setOpacity(look.opacity);
                    for (const QRectF& rect : rects) {
                        const QBrush fill =
                            look.fill.alpha() > 0 ? QBrush(look.fill) : QBrush(Qt::NoBrush);
                        if (kept) {
                            paintRoundedBox(painter, rect, look.radius, fill, look.border,
                                            look.borderWidth);
                        } else {
                            paintRoundedBoxPath(painter, rect, look.radius, fill, look.border,
                                                look.borderWidth);
                        }
                    }
                });
            };
            const Difference d = difference(draw(true), draw(false));
            EXPECT_LE(d.levels, look.tolerance) << look.name << " at " << dpr << ": " << d.levels
                                                << " levels at " << d.at.x() << "," << d.at.y();
        }
    }
}

TEST(RoundedBox, BoxesItCannotKeepAreDrawnAlongThePath) {
    QLinearGradient gradient(0, 0, 100, 40);
    gradient.setColorAt(0, QColor(255, 0, 0));
    gradient.setColorAt(1, QColor(0, 0, 255));
    const struct {
        const char* name;
        QBrush fill;
        std::function<void(QPainter&)> transform;
    } cases[] = {
        {"a gradient", QBrush(gradient), [](QPainter&) {}},
        {"a pattern", QBrush(QColor(0, 0, 0), Qt::Dense4Pattern), [](QPainter&) {}},
        {"a turned painter", QBrush(QColor(250, 250, 250)), [](QPainter& p) { p.rotate(8); }},
        {"an uneven scale", QBrush(QColor(250, 250, 250)), [](QPainter& p) { p.scale(1.5, 1); }},
    };
    const QRectF rect(20, 10, 100, 40);
    for (const auto& c : cases) {
        const auto draw = [&](bool kept) {
            return canvas(1, [&](QPainter& painter) {
                c.transform(painter);
                if (kept) {
                    paintRoundedBox(painter, rect, 8, c.fill, QColor(0, 0, 0), 1);
                } else {
                    paintRoundedBoxPath(painter, rect, 8, c.fill, QColor(0, 0, 0), 1);
                }
            });
        };
        const QImage kept = draw(true);
        EXPECT_EQ(kept, draw(false)) << c.name;
        EXPECT_NE(kept, canvas(1, [](QPainter&) {})) << c.name << " drew nothing";
    }
}

}  // namespace
}  // namespace velora
