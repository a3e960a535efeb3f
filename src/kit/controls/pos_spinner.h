#pragma once

#include <QColor>
#include <QPixmap>
#include <QVariantAnimation>
#include <QWidget>

namespace velora {

// A ring spinner: an open arc (from 3 o'clock, 4.7 radians clockwise, round
// ends) that turns once every 900 ms. The ring is painted once into a pixmap
// and only rotated while it turns; a new colour or size repaints it. The
// rotation belongs to the spinner and ends with it.
class PosSpinner : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTurnMs = 900;

    explicit PosSpinner(QColor color, qreal strokeWidth = 2.6, qreal size = 26,
                        QWidget* parent = nullptr);

    void setColor(const QColor& color);
    QColor color() const { return m_color; }
    qreal strokeWidth() const { return m_stroke; }
    // The rotation, in degrees.
    qreal angle() const;
    QVariantAnimation* rotation() { return m_rotation; }
    // How often the ring itself has been painted (not rotated).
    int ringPaints() const { return m_ringPaints; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    const QPixmap& ring(qreal dpr);

    QColor m_color;
    qreal m_stroke;
    qreal m_size;
    QVariantAnimation* m_rotation;
    QPixmap m_ring;
    QString m_ringKey;
    int m_ringPaints = 0;
};

}  // namespace velora
