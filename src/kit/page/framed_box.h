#pragma once

#include <QColor>
#include <QWidget>

namespace velora {

// A box painted behind its layout's children: a fill, a hairline border (none
// when the border colour is transparent) and rounded corners. Sizes are
// logical pixels. It paints nothing else and takes no input.
class FramedBox : public QWidget {
    Q_OBJECT
public:
    FramedBox(QColor fill, QColor border, qreal radius, QWidget* parent = nullptr);

    QColor fill() const { return m_fill; }
    QColor border() const { return m_border; }
    qreal radius() const { return m_radius; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_fill;
    QColor m_border;
    qreal m_radius;
};

}  // namespace velora
