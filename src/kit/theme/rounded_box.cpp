#include "kit/theme/rounded_box.h"

#include <QCache>
#include <QHashFunctions>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QRgba64>
#include <QTransform>

#include <algorithm>
#include <bit>
#include <cmath>
#include <memory>
#include <vector>

namespace velora {

namespace {

// A box's look in device pixels, the part of it a piece drawn once can stand
// for: the corners' radius and border, the scale the painter draws at, where
// the box's edges fall inside their pixels, and the size of the piece (the
// box's own size on a side too short to stretch).
struct PieceKey {
    qreal radius = 0;
    qreal borderWidth = 0;
    qreal scale = 1;
    qreal left = 0;
    qreal top = 0;
    qreal right = 0;
    qreal bottom = 0;
    int width = 0;
    int height = 0;
    // The middle pixel of a side that stretches (-1: the side does not).
    int midX = -1;
    int midY = -1;
    quint64 fill = 0;
    quint64 border = 0;

    bool operator==(const PieceKey&) const = default;
};

size_t qHash(const PieceKey& key, size_t seed = 0) {
    return qHashMulti(seed, std::bit_cast<quint64>(key.radius),
                      std::bit_cast<quint64>(key.borderWidth), std::bit_cast<quint64>(key.scale),
                      std::bit_cast<quint64>(key.left), std::bit_cast<quint64>(key.top),
                      std::bit_cast<quint64>(key.right), std::bit_cast<quint64>(key.bottom),
                      key.width, key.height, key.midX, key.midY, key.fill, key.border);
}

// The box drawn once on a clear image, and the colours of its middle column
// and middle row, which stand for the straight runs of a longer box.
struct Piece {
    QImage image;
    std::vector<QColor> column;
    std::vector<QColor> row;
};

// A few hundred boxes' pieces: every look a screen paints stays in.
constexpr qsizetype kCacheBytes = qsizetype{4} << 20;
// A box larger than this is drawn along its path rather than kept whole.
constexpr qsizetype kLargestPiece = qsizetype{256} << 10;

QCache<PieceKey, Piece>& pieces() {
    thread_local QCache<PieceKey, Piece> cache(kCacheBytes);
    return cache;
}

void drawAlongPath(QPainter& painter, const QRectF& rect, qreal radius, const QBrush& fill,
                   const QColor& border, qreal borderWidth) {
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
}

// A premultiplied pixel as the colour fillRect blends the same way.
QColor colourOf(QRgb premultiplied) {
    return QColor::fromRgba64(QRgba64::fromArgb32(premultiplied).unpremultiplied());
}

std::unique_ptr<Piece> drawPiece(const PieceKey& key, qreal radius, const QBrush& fill,
                                 const QColor& border, qreal borderWidth) {
    auto piece = std::make_unique<Piece>();
    piece->image = QImage(key.width, key.height, QImage::Format_ARGB32_Premultiplied);
    piece->image.fill(Qt::transparent);
    {
        QPainter painter(&piece->image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(key.scale, key.scale);
        const QRectF rect(QPointF(key.left, key.top) / key.scale,
                          QPointF(key.width - key.right, key.height - key.bottom) / key.scale);
        drawAlongPath(painter, rect, radius, fill, border, borderWidth);
    }
    const auto* bits = reinterpret_cast<const QRgb*>(piece->image.constBits());
    const qsizetype stride = piece->image.bytesPerLine() / 4;
    if (key.midX >= 0) {
        for (int y = 0; y < key.height; ++y) {
            piece->column.push_back(colourOf(bits[y * stride + key.midX]));
        }
    }
    if (key.midY >= 0) {
        for (int x = 0; x < key.width; ++x) {
            piece->row.push_back(colourOf(bits[key.midY * stride + x]));
        }
    }
    return piece;
}

// Where the pixels of one side of the piece go in a box `length` pixels long:
// the piece's pixels before `mid` and after it stay at the ends, its middle
// pixel spreads over the rest.
struct Stretch {
    int length = 0;
    int mid = -1;

    // The box's first pixel that piece pixel `i` stands for, and the pixels.
    int from(int i) const { return mid < 0 || i <= mid ? i : length - (2 * mid + 1) + i; }
    int span(int i) const { return i == mid ? length - 2 * mid : 1; }
};

// Fills the runs of equal colour along `colours` (piece pixels `begin` to
// `end`), each across the band `fill` draws them in.
template <typename Fill>
void fillRuns(const std::vector<QColor>& colours, int begin, int end, const Stretch& along,
              Fill fill) {
    int i = begin;
    while (i < end) {
        int j = i + 1;
        while (j < end && colours[j] == colours[i]) {
            ++j;
        }
        if (colours[i].alpha() > 0) {
            fill(along.from(i), along.from(j - 1) + along.span(j - 1), colours[i]);
        }
        i = j;
    }
}

// Where an edge falls inside its pixel, to the rasterizer's 1/256: the same
// box laid out at another place shares its piece.
qreal phase(qreal inside) {
    return std::round(inside * 256) / 256;
}

bool onlyMoves(const QTransform& t) {
    return t.type() <= QTransform::TxScale && t.m11() > 0 && t.m11() == t.m22();
}

// The box from its corners drawn once: on the raster engine, a solid fill and
// a painter that only moves and scales evenly. False when the box is not one
// it can draw so (the caller draws it along its path).
bool drawFromPiece(QPainter& painter, const QRectF& rect, qreal radius, const QBrush& fill,
                   const QColor& border, qreal borderWidth) {
    const bool filled = fill.style() != Qt::NoBrush;
    if (filled && fill.style() != Qt::SolidPattern) {
        return false;
    }
    const bool bordered = border.alpha() > 0;
    if ((!filled && !bordered) || painter.paintEngine() == nullptr ||
        painter.paintEngine()->type() != QPaintEngine::Raster ||
        painter.compositionMode() != QPainter::CompositionMode_SourceOver) {
        return !filled && !bordered;
    }
    // Under an opacity the path's border blends over its fill apart, not as
    // one image.
    if (filled && bordered && painter.opacity() < 1) {
        return false;
    }
    const QTransform device = painter.deviceTransform();
    if (!onlyMoves(device)) {
        return false;
    }
    const qreal scale = device.m11();
    const QRectF at = device.mapRect(rect);
    const qreal inset = bordered ? borderWidth : 0;
    if (!(at.width() > 2 * inset * scale && at.height() > 2 * inset * scale)) {
        return false;
    }
    const int x0 = static_cast<int>(std::floor(at.left()));
    const int y0 = static_cast<int>(std::floor(at.top()));
    const int x1 = static_cast<int>(std::ceil(at.right()));
    const int y1 = static_cast<int>(std::ceil(at.bottom()));
    const int w = x1 - x0;
    const int h = y1 - y0;
    // Past this many pixels from a side the box is straight: its corner, the
    // border beside it, and the antialiased pixels at either end.
    const qreal shortSide = std::min(rect.width(), rect.height()) / 2 - inset / 2;
    const qreal r = std::clamp(radius, qreal{0}, std::max(shortSide, qreal{0}));
    const int corner = static_cast<int>(std::ceil((r + inset) * scale)) + 2;
    const Stretch across{w, w > 2 * corner + 1 ? corner : -1};
    const Stretch down{h, h > 2 * corner + 1 ? corner : -1};

    PieceKey key;
    key.radius = radius;
    key.borderWidth = bordered ? borderWidth : 0;
    key.scale = scale;
    key.left = phase(at.left() - x0);
    key.top = phase(at.top() - y0);
    key.right = phase(x1 - at.right());
    key.bottom = phase(y1 - at.bottom());
    key.width = across.mid < 0 ? w : 2 * corner + 1;
    key.height = down.mid < 0 ? h : 2 * corner + 1;
    key.midX = across.mid;
    key.midY = down.mid;
    key.fill = filled ? fill.color().rgba64() : 0;
    key.border = bordered ? quint64{border.rgba64()} : 0;
    const qsizetype bytes = qsizetype{key.width} * key.height * 4;
    if (bytes > kLargestPiece) {
        return false;
    }
    QCache<PieceKey, Piece>& cache = pieces();
    const Piece* piece = cache.object(key);
    if (piece == nullptr) {
        auto made = drawPiece(key, radius, filled ? fill : QBrush(),
                              bordered ? border : QColor(Qt::transparent), borderWidth);
        piece = made.get();
        if (!cache.insert(key, made.release(), bytes)) {
            return false;
        }
    }

    // Draw in device pixels, at the box's first pixel.
    // The world transform counts only once set.
    const bool worldSet = painter.worldMatrixEnabled();
    const QTransform world = worldSet ? painter.worldTransform() : QTransform();
    painter.setWorldTransform(QTransform::fromTranslate(x0, y0) * device.inverted() * world);
    // The piece's ends along a side, [begin, end): the whole piece when the
    // side does not stretch.
    const auto endsOf = [](const Stretch& s, int size) {
        std::vector<std::pair<int, int>> ends;
        if (s.mid < 0) {
            ends.emplace_back(0, size);
        } else {
            ends.emplace_back(0, s.mid);
            ends.emplace_back(s.mid + 1, size);
        }
        return ends;
    };
    const auto xs = endsOf(across, key.width);
    const auto ys = endsOf(down, key.height);
    for (const auto& [bx, ex] : xs) {
        for (const auto& [by, ey] : ys) {
            painter.drawImage(QPoint(across.from(bx), down.from(by)), piece->image,
                              QRect(bx, by, ex - bx, ey - by));
        }
    }
    if (across.mid >= 0) {
        // The top and bottom edges and the middle, down the middle column.
        const int left = across.from(across.mid);
        const int width = across.span(across.mid);
        fillRuns(piece->column, 0, key.height, down, [&](int from, int to, const QColor& c) {
            painter.fillRect(QRect(left, from, width, to - from), c);
        });
    }
    if (down.mid >= 0) {
        // The side edges, along the middle row.
        const int top = down.from(down.mid);
        const int height = down.span(down.mid);
        const auto band = [&](int from, int to, const QColor& c) {
            painter.fillRect(QRect(from, top, to - from, height), c);
        };
        for (const auto& [bx, ex] : xs) {
            fillRuns(piece->row, bx, ex, across, band);
        }
    }
    painter.setWorldTransform(world);
    painter.setWorldMatrixEnabled(worldSet);
    return true;
}

}  // namespace

void paintRoundedBox(QPainter& painter, const QRectF& rect, qreal radius, const QColor& fill,
                     const QColor& border, qreal borderWidth) {
    paintRoundedBox(painter, rect, radius, fill.alpha() > 0 ? QBrush(fill) : QBrush(), border,
                    borderWidth);
}

void paintRoundedBox(QPainter& painter, const QRectF& rect, qreal radius, const QBrush& fill,
                     const QColor& border, qreal borderWidth) {
    if (drawFromPiece(painter, rect, radius, fill, border, borderWidth)) {
        return;
    }
    paintRoundedBoxPath(painter, rect, radius, fill, border, borderWidth);
}

void paintRoundedBoxPath(QPainter& painter, const QRectF& rect, qreal radius, const QBrush& fill,
                         const QColor& border, qreal borderWidth) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    drawAlongPath(painter, rect, radius, fill, border, borderWidth);
    painter.restore();
}

}  // namespace velora
