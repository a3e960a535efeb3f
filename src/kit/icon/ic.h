#pragma once

#include <QByteArray>
#include <QColor>
#include <QPixmap>
#include <QWidget>

#include <optional>

#include "kit/icon/pos_icon.h"

namespace velora {

// Draws one PosIcon in a square of `size` logical pixels. Without a colour it
// takes the ambient text colour (ambientTextColor: the nearest text run's
// colour, else ink); strokes are always painted in that colour whatever the
// drawing says.
//
// Every drawing is a stroke-only SVG body in a 24-unit box, round caps and
// joins. A drawing's document is built once per (icon, stroke width) and kept
// for the process; rendered pixmaps are cached in QPixmapCache by icon, size,
// colour, stroke width and device pixel ratio.
class Ic : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kDefaultStroke = 1.8;

    explicit Ic(PosIcon icon, qreal size = 18, std::optional<QColor> color = std::nullopt,
                QWidget* parent = nullptr);

    PosIcon icon() const { return m_icon; }
    void setIcon(PosIcon icon);
    qreal iconSize() const { return m_size; }
    void setIconSize(qreal size);
    std::optional<QColor> color() const { return m_color; }
    void setColor(std::optional<QColor> color);
    qreal strokeWidth() const { return m_stroke; }
    void setStrokeWidth(qreal stroke);
    // The colour it paints in now.
    QColor effectiveColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // For parts that paint icons themselves. `rect` is in the painter's
    // coordinates (already scaled).
    static void paint(QPainter& painter, const QRectF& rect, PosIcon icon, const QColor& color,
                      qreal stroke = kDefaultStroke);
    static QPixmap pixmap(PosIcon icon, qreal sidePx, const QColor& color,
                          qreal stroke = kDefaultStroke, qreal devicePixelRatio = 1.0);

    // The complete SVG document of an icon.
    static QByteArray documentFor(PosIcon icon, qreal stroke = kDefaultStroke);
    // The drawing body alone (empty when the table has none).
    static QByteArray bodyFor(PosIcon icon);
    // How many documents the process-wide cache holds.
    static int cachedDocumentCount();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void resize_();

    PosIcon m_icon;
    qreal m_size;
    std::optional<QColor> m_color;
    qreal m_stroke = kDefaultStroke;
};

}  // namespace velora
