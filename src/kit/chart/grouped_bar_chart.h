#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QVariantAnimation>
#include <QWidget>

#include <cstdint>
#include <optional>

#include "kit/text/shaped_text.h"

class QScrollArea;

namespace velora {

struct ChartSeries {
    QString label;
    QColor color;
    bool operator==(const ChartSeries&) const = default;
};

struct ChartBucket {
    QString label;
    // One value per series, in the chart's series order.
    QList<std::int64_t> values;
    std::optional<QString> sublabel;
    std::optional<QColor> sublabelColor;
    bool operator==(const ChartBucket&) const = default;
};

// One group of vertical bars per bucket, one bar per series, with a label
// (and optionally a second line) under each group. The groups stretch over
// the width given when they fit wider than their minimum, else keep that
// minimum and scroll sideways. In the right-to-left interface the first
// bucket stands at the right, and within a group the first series' bar. No
// interaction of its own. When values change, bars grow or shrink to their new
// size over 200 ms.
class GroupedBarChart : public QWidget {
    Q_OBJECT
public:
    struct Data {
        QList<ChartBucket> buckets;
        // At least one series.
        QList<ChartSeries> series;
        QString emptyText;
        // The bar area's height (at least 3).
        qreal height = 130;
        qreal minGroupWidth = 44;
        // The widest a bar may be (at least 2).
        qreal barWidth = 14;
    };

    explicit GroupedBarChart(Data data, QWidget* parent = nullptr);

    void setData(Data data);
    const Data& data() const { return m_data; }

    bool hasSublabels() const;
    // The chart's own height, logical pixels at 100 %.
    qreal logicalHeight() const;
    bool scrolls() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // How many texts the chart has shaped so far: its labels are shaped once
    // and kept while the buckets' texts, the display scale and the font stay.
    int shapeCount() const;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class BarStrip;
    void relayout();

    Data m_data;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_strip = nullptr;
    std::optional<ShapedText> m_emptyShape;
    qreal m_emptyShapedAt = 0;
    int m_emptyShapes = 0;
};

// The legend under a chart: one swatch and label per series, in a wrapping
// row that starts at the start edge of the reading direction.
class ChartLegend : public QWidget {
    Q_OBJECT
public:
    explicit ChartLegend(QList<ChartSeries> series, QWidget* parent = nullptr);
    void setSeries(QList<ChartSeries> series);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

    // How many labels the legend has shaped so far (once per series while
    // the series, the display scale and the font stay).
    int shapeCount() const { return m_shapes; }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    struct Entry {
        QRectF swatch;
        QRectF label;
    };
    QList<Entry> place(qreal width, qreal* height) const;
    const QList<ShapedText>& shapedLabels() const;

    QList<ChartSeries> m_series;
    mutable QList<ShapedText> m_shaped;
    mutable qreal m_shapedAt = 0;
    mutable int m_shapes = 0;
};

}  // namespace velora
