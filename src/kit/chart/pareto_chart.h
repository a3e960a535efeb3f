#pragma once

#include <QList>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <optional>

namespace velora {

struct ParetoItem {
    QString label;
    // Positive.
    std::int64_t value = 0;
    bool operator==(const ParetoItem&) const = default;
};

// How concentrated a total is: one bar per leading contributor (given
// tallest first; the chart does not sort), scaled to the largest, and a line
// with dots of the running share of the whole total. Painted on a canvas that
// is not mirrored: the largest bar and the amount axis at the left, the
// percent axis at the right. The painting is reused until the items (another
// list) or the total change.
class ParetoChart : public QWidget {
    Q_OBJECT
public:
    struct Data {
        QList<ParetoItem> items;
        // What the shares are taken of; may exceed the items' sum.
        std::int64_t total = 0;
        qreal height = 214;
        QString emptyText;
    };

    explicit ParetoChart(Data data, QWidget* parent = nullptr);
    void setData(Data data);
    const Data& data() const { return m_data; }
    int paintCount() const { return m_paints; }

    // How many leading items together reach 80 % of `total`.
    static std::optional<int> countForShare(const QList<ParetoItem>& items, std::int64_t total);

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
