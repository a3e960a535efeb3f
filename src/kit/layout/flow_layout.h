#pragma once

#include <QLayout>
#include <QList>

namespace velora {

// Lays its items out in runs from the start edge of the reading direction
// (the right in the right-to-left interface), starting a new run when the
// next item would not fit; items keep their size hints, cut to the width
// when one alone is wider. Runs are `spacing` apart in both directions and
// each item is centred vertically in its run. Spacings are logical pixels
// (through dp()).
class FlowLayout : public QLayout {
public:
    explicit FlowLayout(QWidget* parent = nullptr, qreal hSpacing = 0, qreal vSpacing = 0);
    ~FlowLayout() override;

    void setSpacings(qreal horizontal, qreal vertical);

    void addItem(QLayoutItem* item) override;
    int count() const override { return static_cast<int>(m_items.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

    // The number of runs at `width` (content width, margins excluded).
    int runCountFor(int width) const;

private:
    int place(const QRect& rect, bool apply, int* runs = nullptr) const;

    QList<QLayoutItem*> m_items;
    qreal m_h;
    qreal m_v;
};

}  // namespace velora
