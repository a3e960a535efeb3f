#pragma once

#include <QLayout>
#include <QList>
#include <QSize>

#include <optional>
#include <utility>

namespace velora {

// A column of items, each the column's whole width and as high as it asks
// at that width (its height for width, else its size hint), `spacing` apart
// from the top; the room under the last stays empty and hidden items take
// none. For long lists of rows that change one at a time: each item keeps
// its own heights (a widget's are forgotten only when that widget's geometry
// changes) and the column keeps its totals for the last few widths, so a
// change in one row measures that row alone and the others are only moved.
class RowStackLayout : public QLayout {
public:
    explicit RowStackLayout(QWidget* parent = nullptr);
    ~RowStackLayout() override;

    // `widget` at `index` (at the end when out of range).
    void insertWidget(int index, QWidget* widget);

    void addItem(QLayoutItem* item) override;
    int count() const override { return static_cast<int>(m_items.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;
    void invalidate() override;

private:
    static int heightOf(QLayoutItem* item, int width);
    // The items' height at `width` (margins excluded), without the margins.
    int stackHeight(int width) const;

    QList<QLayoutItem*> m_items;
    mutable QList<std::pair<int, int>> m_heights;  // width → stack height, newest last
    mutable std::optional<bool> m_hfw;
    mutable std::optional<QSize> m_hint;
    mutable std::optional<QSize> m_minimum;
};

}  // namespace velora
