#pragma once

#include <QColor>
#include <QWidget>

class QPainter;

namespace velora {

// The kit's nine line icons, each one path in a 24-unit box.
enum class EvGlyph { close, chevD, chevL, check, plus, search, info, camera, alert };

// Draws a glyph at a size in a colour, stroked with round caps and joins.
class EvIcon : public QWidget {
public:
    EvIcon(EvGlyph glyph, qreal size, QColor color, qreal stroke = 2, QWidget* parent = nullptr);
    void setColor(const QColor& color);
    QSize sizeHint() const override;

    static void paint(QPainter& painter, const QRectF& box, EvGlyph glyph, const QColor& color,
                      qreal stroke = 2);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    EvGlyph m_glyph;
    qreal m_size;
    QColor m_color;
    qreal m_stroke;
};

}  // namespace velora
