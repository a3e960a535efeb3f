#pragma once

#include <QColor>
#include <QLineF>
#include <QList>
#include <QWidget>

#include <optional>

namespace velora {

// A dashed horizontal line, 1 high, as wide as it is given: dashes 4 long
// with gaps of 3 from x = 0, the last one cut at the width.
class DashedRule : public QWidget {
    Q_OBJECT
public:
    explicit DashedRule(std::optional<QColor> color = std::nullopt, QWidget* parent = nullptr);

    QColor color() const { return m_color; }
    void setColor(const QColor& color);

    // The dashes for a width, in logical pixels at 100 % (dp() applies to
    // dash lengths when painted).
    static QList<QLineF> dashes(qreal width, qreal dash = 4, qreal step = 7);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_color;
};

}  // namespace velora
