#pragma once

#include <QList>
#include <QWidget>

namespace velora {

// Lays dialog fields out in columns. On layouts 640 wide or less (the
// window's, not the dialog's) everything stands in one column; otherwise
// there are floor((w + 13) / 203) columns, 1 to 4, for the logical width w it
// is given (each at least 190 wide, 13 apart). Items fill rows in order; a
// full-width item ends the row before it and stands alone; a short last row
// keeps the column widths of the rows above. Rows are 13 apart and cells are
// top-aligned. With no items it takes no space.
class ModalGrid : public QWidget {
    Q_OBJECT
public:
    struct Item {
        bool fullWidth = false;
        QWidget* widget = nullptr;
    };

    explicit ModalGrid(QList<Item> items, QWidget* parent = nullptr);

    // The column count for a logical width on a layout `layoutWidth` wide.
    static int columnsFor(qreal width, qreal layoutWidth);
    // The rows of item indexes for `columns` columns; a full-width row holds
    // one index.
    static QList<QList<int>> rowsFor(const QList<bool>& fullWidth, int columns);

    int columns() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    int place(int width, bool apply) const;
    int columnsAt(int width) const;

    QList<Item> m_items;
};

}  // namespace velora
