#pragma once

#include <QColor>
#include <QList>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <cstdint>

namespace velora {

struct TrendPoint {
    // "YYYY-MM-DD".
    QString date;
    // Whole dinars; may be negative.
    std::int64_t value = 0;
    // Day and month for the axis: "2025-03-05" gives "5/3".
    QString shortLabel() const;
    bool operator==(const TrendPoint&) const = default;
};

// A daily series as a line over a soft green area, five grid lines labelled
// in compact amounts, a dashed average line with its label, and up to seven
// date labels. Painted on a canvas that is not mirrored: time runs left to
// right and the value labels stand at the left whatever the reading
// direction. The painting is kept and reused until the points (another list)
// or the colour change.
class TrendChart : public QWidget {
    Q_OBJECT
public:
    struct Data {
        QList<TrendPoint> points;
        qreal height = 196;
        QColor color;
        QString averageLabel;
        QString emptyText;
    };

    explicit TrendChart(Data data, QWidget* parent = nullptr);
    void setData(Data data);
    const Data& data() const { return m_data; }

    // How many times the canvas was painted anew (tests of the reuse rule).
    int paintCount() const { return m_paints; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void paintCanvas(QPainter& p, qreal w, qreal h) const;

    Data m_data;
    QPixmap m_cache;
    bool m_dirty = true;
    int m_paints = 0;
};

}  // namespace velora
