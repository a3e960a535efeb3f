/*
 * Draws blurred drop shadows under rounded boxes. For each visible shadow, paintShadows fetches an
 * image from shadowPixmap and blits it at the shadow's offset. On a cache miss shadowPixmap draws
 * the grown box in white, blurs its alpha with boxBlurAlpha and then tints it with the shadow's
 * colour. The margin of three sigmas, taken from sigmaOf, must be computed alike when the image is
 * built and when it is placed, or the shadow slides away from its box. The image is filled under
 * the box as well, so the box has to be painted after its shadows.
 */
#include "kit/theme/shadow_painter.h"

#include "kit/theme/tokens.h"

#include <QImage>
#include <QPainterPath>
#include <QPixmap>
#include <QPixmapCache>

#include <cmath>
#include <vector>

#include "kit/theme/display_scale.h"

namespace velora {

namespace {

// The blur radius of the design converted to a Gaussian's sigma, the way
// design tools do.
qreal sigmaOf(qreal blur) {
    // A blur of 12 gives 12 * 0.57735 + 0.5 = 7.43; zero or less gives 0, which keeps the edge
    // sharp and the margin empty.
    return blur > 0 ? blur * 0.57735 + 0.5 : 0;
}

// Three box blurs in a row approximate a Gaussian of `sigma` on the alpha
// channel of a premultiplied image whose colour is uniform.
void boxBlurAlpha(QImage& image, qreal sigma) {
    if (sigma <= 0) {
        return;
    }
    const int w = image.width();
    const int h = image.height();
    // A sigma of 7.43 gives r = 6, a window of 13 pixels; the floor of 1 keeps a tiny sigma from
    // turning the blur into a plain copy.
    const int r = std::max(1, static_cast<int>(std::lround(sigma * 0.8660254)));  // sqrt(3)/2
    std::vector<int> alpha(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            alpha[static_cast<size_t>(y) * w + x] = qAlpha(line[x]);
        }
    }
    std::vector<int> tmp(alpha.size());
    // Blurs along one axis with a running sum, so the cost per pixel does not grow with r. `src`
    // and `dst` must be different buffers, because the pixel leaving the window has to be read
    // unblurred.
    auto pass = [&](std::vector<int>& src, std::vector<int>& dst, bool horizontal) {
        const int outer = horizontal ? h : w;
        const int inner = horizontal ? w : h;
        const int div = 2 * r + 1;
        for (int o = 0; o < outer; ++o) {
            auto at = [&](int i) -> int& {
                const int x = horizontal ? i : o;
                const int y = horizontal ? o : i;
                return src[static_cast<size_t>(y) * w + x];
            };
            auto out = [&](int i) -> int& {
                const int x = horizontal ? i : o;
                const int y = horizontal ? o : i;
                return dst[static_cast<size_t>(y) * w + x];
            };
            int sum = 0;
            for (int i = -r; i <= r; ++i) {
                // Pixels outside the image count as 0 while the divisor stays the same, so alpha
                // fades out towards the edges.
                sum += (i >= 0 && i < inner) ? at(i) : 0;
            }
            for (int i = 0; i < inner; ++i) {
                out(i) = sum / div;
                const int add = i + r + 1;
                const int sub = i - r;
                sum += (add < inner ? at(add) : 0) - (sub >= 0 ? at(sub) : 0);
            }
        }
    };
    // Each round goes across into `tmp` and down back into `alpha`, so the result ends in `alpha`.
    for (int k = 0; k < 3; ++k) {
        pass(alpha, tmp, true);
        pass(tmp, alpha, false);
    }
    for (int y = 0; y < h; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const int a = alpha[static_cast<size_t>(y) * w + x];
            // All four channels carry the alpha, which is white in premultiplied form; the tint
            // that follows reads only the alpha.
            line[x] = qRgba(a, a, a, a);
        }
    }
}

QPixmap shadowPixmap(const QSizeF& size, qreal radius, const BoxShadow& shadow, qreal dpr) {
    const qreal blur = dp(shadow.blur);
    const qreal spread = dp(shadow.spread);
    const qreal margin = std::ceil(3 * sigmaOf(blur));
    // The key holds what changes the pixels. The offset is left out because it only moves the
    // image, so shadows that differ in nothing else share one entry.
    const QString key = QStringLiteral("velora-shadow:%1x%2:%3:%4:%5:%6:%7")
                            .arg(size.width())
                            .arg(size.height())
                            .arg(radius)
                            .arg(blur)
                            .arg(spread)
                            .arg(shadow.color.rgba(), 0, 16)
                            .arg(dpr);
    QPixmap pixmap;
    if (QPixmapCache::find(key, &pixmap)) {
        return pixmap;
    }
    // A 100 x 40 box with margin 23 and no spread needs 146 x 86, before the device pixel ratio.
    const QSizeF full(size.width() + 2 * (margin + spread), size.height() + 2 * (margin + spread));
    QImage image((full * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(dpr, dpr);
        QPainterPath path;
        path.addRoundedRect(QRectF(QPointF(margin, margin), size + QSizeF(2 * spread, 2 * spread)),
                            radius + spread, radius + spread);
        p.fillPath(path, T::white);
    }
    // The image is in device pixels, so the sigma is scaled by the ratio too.
    boxBlurAlpha(image, sigmaOf(blur) * dpr);
    {
        QPainter p(&image);
        // SourceIn keeps the blurred alpha as a mask: the colour's own alpha is multiplied by it,
        // so alpha 71 stays 71 at full coverage.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(image.rect(), shadow.color);
    }
    pixmap = QPixmap::fromImage(std::move(image));
    // Set before the insert, so that a cache hit also comes back with its ratio and is drawn at
    // logical size.
    pixmap.setDevicePixelRatio(dpr);
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}

}  // namespace

qreal shadowExtent(const BoxShadow& shadow) {
    // One distance for all four sides, hence the larger of the two offsets: blur 12, no spread and
    // offset (0, 4) give 23 + 4 = 27 at a scale of 1.
    return std::ceil(3 * sigmaOf(dp(shadow.blur))) + dp(shadow.spread) +
           std::max(std::abs(dp(shadow.offset.x())), std::abs(dp(shadow.offset.y())));
}

void paintShadows(QPainter& painter, const QRectF& rect, qreal radius,
                  const QList<BoxShadow>& shadows) {
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    for (const BoxShadow& shadow : shadows) {
        if (shadow.color.alpha() == 0) {
            continue;
        }
        const QPixmap pixmap = shadowPixmap(rect.size(), radius, shadow, dpr);
        const qreal margin = std::ceil(3 * sigmaOf(dp(shadow.blur))) + dp(shadow.spread);
        // The image starts margin plus spread before the box: a box at (10, 10) with 23 and offset
        // (0, 4) is drawn at (-13, -9).
        painter.drawPixmap(rect.topLeft() - QPointF(margin, margin) +
                               QPointF(dp(shadow.offset.x()), dp(shadow.offset.y())),
                           pixmap);
    }
}

}  // namespace velora
