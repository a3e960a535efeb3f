#pragma once

#include <QColor>
#include <QList>
#include <QWidget>

#include <cstdint>

namespace velora {

struct BarSegment {
    std::int64_t value = 0;
    QColor color;
    // The smallest share, in percent, at which the segment shows its label.
    qreal minLabelShare = 0;
    bool operator==(const BarSegment&) const = default;
};

// One horizontal bar cut into coloured parts whose widths follow their
// values, in the reading direction (the first segment at the right in the
// right-to-left interface); a part shows its share in percent when the share
// reaches its segment's threshold. Zero and negative values take no part.
class SplitBar : public QWidget {
    Q_OBJECT
public:
    struct Data {
        QList<BarSegment> segments;
        qreal height = 14;
        qreal radius = 7;
        // Decimals of the percent labels (0 or 1).
        int decimals = 0;
    };

    explicit SplitBar(Data data, QWidget* parent = nullptr);
    void setData(Data data);
    const Data& data() const { return m_data; }

    // The sum of the positive values.
    std::int64_t total() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Data m_data;
};

}  // namespace velora
