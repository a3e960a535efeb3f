#pragma once

#include <QWidget>

#include "kit/page/page_table_columns.h"

namespace velora {

// The caption row of a page table: every column's caption laid out like the
// row cells, on #F6F8FA.
class PageTableHead : public QWidget {
    Q_OBJECT
public:
    explicit PageTableHead(PageTableColumns columns, QWidget* parent = nullptr);

    const PageTableColumns& columns() const { return m_columns; }
    // Where each caption stands, by column.
    QList<QRectF> captionRects() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PageTableColumns m_columns;
};

}  // namespace velora
