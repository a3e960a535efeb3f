#pragma once

#include <QColor>
#include <QHash>
#include <QStyledItemDelegate>

#include <functional>
#include <optional>

#include "kit/page/page_table_columns.h"
#include "kit/page/page_table_model.h"
#include "kit/text/shaped_line_cache.h"
#include "kit/text/shaped_text.h"

namespace velora {

// How the rows of one table look; a page sets it once for the table.
struct PageTableLook {
    PageTableColumns columns;
    // Cells of the first line and of the footer of the stacked form.
    std::optional<QList<int>> leading;
    QList<int> footer;
    // Rows may be tapped (then they take the default hover fill).
    bool clickable = false;
    std::optional<QColor> hoverColor;
    QColor selectedColor = T::brandSoft;
    QColor color = T::white;
    QColor dividerColor = T::soft;
    // The height of the wide row's line and of the stacked form's first line
    // when taller than the cells' text (avatars, switches, two-line names).
    std::optional<qreal> leadLineHeight;
};

// The one painter of a page table's rows, in both forms. Each item of the
// view is a whole row (the model's first column; the other cells are read as
// its siblings). Wide: one line of cells laid out by width and flex. Stacked
// (the phone form): the leading cells, one captioned line per remaining
// column, and the footer cells. Shaped cell texts are kept between paints,
// so scrolling a long table shapes only the rows that come into view.
class PageTableDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using CellPainter = std::function<void(QPainter&, const QRectF&, const QModelIndex&)>;

    explicit PageTableDelegate(PageTableLook look, QObject* parent = nullptr);

    const PageTableLook& tableLook() const { return m_look; }
    void setStacked(bool stacked);
    bool isStacked() const { return m_stacked; }
    // Paints a column's cells instead of their text (pills, avatars, actions).
    void setCellPainter(int column, CellPainter painter);

    // The hover fill: the given one, else #FBFDFE for clickable rows, else none.
    std::optional<QColor> hoverColor() const;
    // The fill of a row in its state.
    QColor fillFor(bool selected, bool hovered, const std::optional<QColor>& rowColor) const;
    // Where each cell of the row stands in `rect`, by column (empty rects for
    // cells the form does not show).
    QList<QRectF> cellRects(const QRectF& rect, Qt::LayoutDirection direction) const;
    int rowHeight() const;
    static TextStyle styleOf(PageCellLook look);
    // Paints `part`, a kit part that is not shown on screen, at its size hint
    // (no wider than `cell`) into `cell`: at the cell's start edge, centred
    // vertically. For cells that show a pill, an avatar or a switch.
    static void paintPart(QPainter& painter, QWidget& part, const QRectF& cell,
                          Qt::LayoutDirection direction, qreal opacity = 1);

    // `text` on one line in `style` for `width`, from the texts this table
    // keeps shaped: for cell painters that draw their own texts. The
    // reference holds until the next text is asked for.
    const ShapedText& shapedLine(const QString& text, const TextStyle& style, qreal width,
                                 Qt::LayoutDirection direction) const {
        return m_shaped.line(text, style, width, direction);
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    qreal lineHeight() const;
    qreal leadLine() const;
    const ShapedText& shaped(const QString& text, PageCellLook look,
                             const std::optional<QColor>& color, qreal width,
                             Qt::LayoutDirection direction) const;
    void paintCell(QPainter& painter, const QRectF& rect, const QModelIndex& cell,
                   Qt::LayoutDirection direction) const;
    // Lays `indices` out along one line `line` from the start edge.
    void placeLine(const QList<int>& indices, const QRectF& line, Qt::LayoutDirection direction,
                   QList<QRectF>& out) const;

    PageTableLook m_look;
    PageTableStackPlan m_plan;
    bool m_stacked = false;
    QHash<int, CellPainter> m_cellPainters;
    mutable ShapedLineCache m_shaped;
};

}  // namespace velora
