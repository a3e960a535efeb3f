#pragma once

#include <QColor>
#include <QWidget>

namespace velora {

// A small painted pill (bold text on a soft fill, an optional dot). Inert:
// its tooltip, when set, is its only behaviour.
class CataloguePill : public QWidget {
    Q_OBJECT
public:
    CataloguePill(QString text, QColor ink, QColor fill, bool dot = false, qreal size = 11.5,
                  QWidget* parent = nullptr);
    QString text() const { return m_text; }
    QColor ink() const { return m_ink; }
    QColor fill() const { return m_fill; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    QColor m_ink;
    QColor m_fill;
    bool m_dot;
    qreal m_size;
};

}  // namespace velora
