/*
 * Shows products short of stock as figures, filters, a table of quantities to buy and a footer,
 * and turns taps and keys into calls on a view holder. Data runs one way: input goes to the
 * holder, its changed signal calls show, and show compares the new view with the last one to
 * decide whether to rebuild the figures, chips and table. The model keeps the row views beside the
 * plain cells, so painters, taps and keys all look up the same product by row number. The check
 * boxes and quantity buttons in the rows are painted, not widgets, so an event filter records
 * where the mouse went down for the tap handler to test.
 */
#include "features/inventory/presentation/shortage_page.h"

#include "domain/common/bidi_text.h"
#include "features/navigation/presentation/screen_registry.h"
#include "kit/catalogue/form_glyph.h"
#include "kit/controls/hover_button.h"
#include "kit/controls/loading_pane.h"
#include "kit/icon/ic.h"
#include "kit/layout/flow_layout.h"
#include "kit/layout/layout_clearing.h"
#include "kit/nav/filter_bar.h"
#include "kit/nav/page_search_field.h"
#include "kit/page/page_body.h"
#include "kit/page/page_button.h"
#include "kit/page/page_card.h"
#include "kit/page/page_chip.h"
#include "kit/page/page_empty.h"
#include "kit/page/page_fab.h"
#include "kit/page/page_hero.h"
#include "kit/page/page_table.h"
#include "kit/page/page_table_head.h"
#include "kit/page/page_table_model.h"
#include "kit/page/stat_card.h"
#include "kit/page/stat_grid.h"
#include "kit/text/shaped_text.h"
#include "kit/text/text_block.h"
#include "kit/theme/app_text.h"
#include "kit/theme/colour_roles.h"
#include "kit/theme/display_scale.h"

#include <QBoxLayout>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace velora {

// The order is shared by the cells built in setRowsOf, the headings in the constructor, the cell
// painters and the tap handler. A column that is added or moved must change in all of them, and a
// new one also changes the count given to the model.
enum ShortageColumn {
    shortageColCheck,
    shortageColGlyph,
    shortageColName,
    shortageColStock,
    shortageColReorder,
    shortageColQty,
    shortageColPrice,
    shortageColTotal
};

// The check box of a row and of the head: 20 × 20, rounded; checked shows a
// white tick on the brand colour, a hovered empty box a brand border.
class ShortageCheck : public HoverButton {
public:
    explicit ShortageCheck(QWidget* parent = nullptr) : HoverButton(parent) {
        setFixedSize(dpSize(20, 20));
        // Without focus of its own, a click on the box leaves the keyboard where it was, in the
        // search or in the rows.
        setFocusPolicy(Qt::NoFocus);
        // The state is read when the box is painted, not when the painter is set, so setChecked
        // only has to store the flag and ask for a repaint.
        setPainter([this](QPainter& p, const QRectF& r, const Look& look) {
            paintBox(p, r, m_checked, look.hovered);
        });
    }
    void setChecked(bool checked) {
        m_checked = checked;
        update();
    }
    bool isChecked() const { return m_checked; }

    // Static and free of widget state, so the table's cell painter can draw the same box for a row
    // without creating a widget for each row.
    static void paintBox(QPainter& p, const QRectF& box, bool checked, bool hovered) {
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        // The pen straddles the path, so the half pixel inset pulls the outline inwards, where
        // less of it is cut off at the widget's edge.
        const QRectF r = box.adjusted(0.5, 0.5, -0.5, -0.5);
        // Either state gives the brand border, so hovering over a checked box changes nothing in
        // how it looks.
        p.setPen(QPen(checked || hovered ? Roles::accent.base : Roles::surface.strong, dp(1.5)));
        p.setBrush(checked ? Roles::accent.base : Roles::surface.base);
        p.drawRoundedRect(r, dp(5), dp(5));
        if (checked) {
            QPainterPath tick;
            // The tick is given in fractions of the box so that it scales with it. For a 20 by 20
            // box, r is 19 wide and starts at 0.5, so the tick runs from about (5.4, 10.4) through
            // (8.7, 13.6) to (14.8, 6.8).
            tick.moveTo(r.left() + r.width() * 0.26, r.top() + r.height() * 0.52);
            tick.lineTo(r.left() + r.width() * 0.43, r.top() + r.height() * 0.69);
            tick.lineTo(r.left() + r.width() * 0.75, r.top() + r.height() * 0.33);
            p.setPen(QPen(Roles::accent.on, dp(2), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.setBrush(Qt::NoBrush);
            p.drawPath(tick);
        }
        // The painter is shared with the rest of the table's cells, so pen, brush and antialiasing
        // must go back to what they were.
        p.restore();
    }

private:
    bool m_checked = false;
};

// The rows as the table paints them; a chosen row is shaded.
class ShortageTableModel : public PageTableModel {
public:
    // Eight is the number of values in ShortageColumn, and each list built in setRowsOf has to
    // hold that many cells.
    explicit ShortageTableModel(QObject* parent) : PageTableModel(8, parent) {}
    void setRowsOf(const QList<ShortageRowView>& rows) {
        // Stored before setRows, so that a view which asks for data in response to the new cells
        // already finds the matching rows here.
        m_rows = rows;
        QList<QList<PageTableCell>> cells;
        cells.reserve(rows.size());
        for (const ShortageRowView& r : rows) {
            // Check and glyph have no text because they are wholly painted. Reorder and price have
            // no painter of their own in this page, so the text and look given here are what they
            // show.
            cells.append({PageTableCell(), PageTableCell(), PageTableCell(r.name),
                          PageTableCell(r.stock), PageTableCell(r.reorder, PageCellLook::number),
                          PageTableCell(r.quantity), PageTableCell(r.price, PageCellLook::number),
                          PageTableCell(r.total, PageCellLook::number)});
        }
        setRows(std::move(cells));
    }
    // The pointer leads into m_rows and is good only until the next setRowsOf. A row out of range,
    // including the -1 of an invalid index, gives null, which callers must test.
    const ShortageRowView* rowAt(int row) const {
        return row >= 0 && row < m_rows.size() ? &m_rows[row] : nullptr;
    }
    // Searches from the top and gives -1 when the product is no longer listed, for example after a
    // filter has removed it.
    int rowOf(const QString& id) const {
        for (int i = 0; i < m_rows.size(); ++i) {
            if (m_rows[i].productId == id)
                return i;
        }
        return -1;
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role == page_table_role::rowColor) {
            // A row that is not chosen falls through to the base class, so it keeps whatever
            // background the table gives by default.
            if (const ShortageRowView* r = rowAt(index.row()); r && r->chosen)
                return Roles::accent.soft;
        }
        return PageTableModel::data(index, role);
    }

private:
    // Matches the base class's cells index by index, since both are replaced together in
    // setRowsOf.
    QList<ShortageRowView> m_rows;
};

namespace {

// Ink and fill are chosen by two separate switches over the same level, so a new level needs a
// case in both or it falls back to the neutral colours.
QColor shortageLevelInk(ShortageLevel level) {
    switch (level) {
        case ShortageLevel::out:
            return Roles::ink.soft;
        case ShortageLevel::critical:
            return Roles::danger.base;
        case ShortageLevel::low:
            return Roles::expiringInk;
    }
    return Roles::ink.base;
}

QColor shortageLevelFill(ShortageLevel level) {
    switch (level) {
        case ShortageLevel::out:
            return Roles::surface.soft;
        case ShortageLevel::critical:
            return Roles::danger.soft;
        case ShortageLevel::low:
            return Roles::expiringSoft;
    }
    return Roles::surface.soft;
}

PosIcon shortageIcon(ShortageGlyph glyph) {
    switch (glyph) {
        case ShortageGlyph::alert:
            return PosIcon::alert;
        case ShortageGlyph::close:
            return PosIcon::close;
        case ShortageGlyph::check:
            return PosIcon::check;
        case ShortageGlyph::wallet:
            return PosIcon::wallet;
    }
    // Covers a value outside the listed cases, so a card still gets an icon.
    return PosIcon::alert;
}

// The direction is passed in rather than taken from the text, so figures can stay left to right on
// a right to left page.
ShapedText shortageShape(const QString& text, const TextStyle& style, qreal width,
                         Qt::LayoutDirection direction) {
    ShapedTextOptions options;
    // Rounded down to a whole number, so the line is never given more room than the cell has:
    // 120.7 becomes 120.
    options.width = std::floor(width);
    options.singleLine = true;
    options.direction = direction;
    return ShapedText::shape(text, style, options);
}

Qt::Alignment shortageStart(Qt::LayoutDirection direction) {
    // Qt swaps left and right alignment in a right to left layout. The side is already resolved
    // here, and AlignAbsolute stops it from being swapped a second time.
    return (direction == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute;
}

// Two lines centred in `cell` as one block.
void shortageTwoLines(QPainter& p, const QRectF& cell, const ShapedText& first,
                      const ShapedText& second, Qt::Alignment align) {
    // The two heights are centred as a sum. With a centre at 30 and lines of 18 and 14, the first
    // starts at 14 and the second at 32, ending at 46.
    qreal top = cell.center().y() - (first.height() + second.height()) / 2;
    first.draw(p, QRectF(cell.left(), top, cell.width(), first.height()), align);
    top += first.height();
    second.draw(p, QRectF(cell.left(), top, cell.width(), second.height()), align);
}

// The stepper's two buttons in `cell`, in reading order: minus, then plus.
std::pair<QRectF, QRectF> shortageStepperButtons(const QRectF& cell,
                                                 Qt::LayoutDirection direction) {
    const qreal side = dp(28);
    const qreal y = cell.center().y() - side / 2;
    // The width is capped so the buttons stay near their number in a wide column. At a scale of
    // one, a cell from 100 to 300 read left to right gives a box from 100 to 250, with minus at
    // 100 to 128 and plus at 222 to 250.
    const qreal width = std::min(cell.width(), dp(150));
    const QRectF box = direction == Qt::RightToLeft ? QRectF(cell.right() - width, y, width, side)
                                                    : QRectF(cell.left(), y, width, side);
    const QRectF left(box.left(), y, side, side);
    const QRectF right(box.right() - side, y, side, side);
    // The pair is ordered by meaning, not by position: right to left, minus is the right hand
    // button. The painter and the tap handler both unpack it as minus, plus.
    return direction == Qt::RightToLeft ? std::pair{right, left} : std::pair{left, right};
}

// The enabled flag changes the stroke colour and nothing else. A tap on a grey minus still reaches
// the holder's stepDown, even at a quantity of zero.
void shortageRoundButton(QPainter& p, const QRectF& r, bool plus, bool enabled) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Roles::surface.strong, dp(1)));
    p.setBrush(Roles::surface.base);
    p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), dp(8), dp(8));
    p.setPen(
        QPen(enabled ? Roles::accent.base : Roles::ink.soft, dp(2), Qt::SolidLine, Qt::RoundCap));
    const QPointF c = r.center();
    const qreal h = dp(5);
    p.drawLine(QPointF(c.x() - h, c.y()), QPointF(c.x() + h, c.y()));
    if (plus)
        p.drawLine(QPointF(c.x(), c.y() - h), QPointF(c.x(), c.y() + h));
    p.restore();
}

}  // namespace

ShortagePage::ShortagePage(ProviderContainer& container, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("shortagePage"));
    // Made before the widgets because their handlers and the first show use it. Being a child of
    // the page, it is deleted with it.
    m_holder = new ShortagePageViewHolder(container, this);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* body = new PageBody;
    outer->addWidget(body);

    PageButtonOptions exportOptions;
    exportOptions.label = QStringLiteral("تصدير التقرير");
    exportOptions.icon = PosIcon::download;
    exportOptions.kind = Tone::plain;
    exportOptions.phone = PagePhoneButton::stretch;
    // The container is held by address and not owned, so it must outlive the page for this tap to
    // work.
    exportOptions.onTap = [this, c = &container] {
        showReportExportModal(this, *c, ReportKind::shortages,
                              QStringLiteral("تصدير نواقص المخزن"));
    };
    auto* hero = new PageHero(QStringLiteral("نواقص المخزن"), PosIcon::alert, {exportOptions});
    hero->setObjectName(QStringLiteral("shortageHero"));
    body->addSection(hero);

    // An empty host that keeps the figures' place in the page, so showStats can replace its
    // contents without touching the other sections.
    auto* stats = new QWidget;
    m_stats = new QVBoxLayout(stats);
    m_stats->setContentsMargins(0, 0, 0, 0);
    body->addSection(stats);

    m_search = new PageSearchField([this](const QString& text) { m_holder->setSearch(text); }, 260);
    m_search->setObjectName(QStringLiteral("shortageSearch"));
    m_search->edit()->setPlaceholderText(QStringLiteral("ابحث باسم المادة أو امسح الباركود"));
    m_chipBox = new QWidget;
    m_chipBox->setObjectName(QStringLiteral("shortageChips"));
    m_chips = new FlowLayout(m_chipBox, dp(8), dp(8));
    m_filters = new FilterBar({m_search, m_chipBox});
    m_filters->setObjectName(QStringLiteral("shortageFilters"));
    body->addSection(m_filters);

    auto* list = new QWidget;
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(0, dpi(12), 0, 0);
    column->setSpacing(dpi(12));
    // Stays empty while there is nothing to say; showTable puts the message for an empty list
    // here, above the loading pane and the table.
    m_empty = new QVBoxLayout;
    m_empty->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_empty);
    m_loading = new LoadingPane;
    column->addWidget(m_loading);

    m_model = new ShortageTableModel(this);
    PageTableLook look;
    // One entry for each ShortageColumn value, in the same order. The first two have no heading:
    // the select-all box sits over the first, and the second holds just the product's glyph.
    look.columns = {PageTableColumn(2, QString()),
                    PageTableColumn(2, QString()),
                    PageTableColumn(9, QStringLiteral("المادة")),
                    PageTableColumn(4, QStringLiteral("المخزون")),
                    PageTableColumn(3, QStringLiteral("حد الطلب")),
                    PageTableColumn(5, QStringLiteral("الكمية المطلوبة")),
                    PageTableColumn(4, QStringLiteral("سعر الشراء")),
                    PageTableColumn(5, QStringLiteral("الإجمالي"))};
    look.leading = QList<int>{shortageColCheck, shortageColGlyph, shortageColName};
    look.leadLineHeight = 44;
    PageTableOptions options;
    options.hideHeadOnPhone = true;
    options.fitRows = true;
    m_table = new PageTable(look, m_model, options);
    m_table->setObjectName(QStringLiteral("shortageTable"));
    m_table->view()->setObjectName(QStringLiteral("shortageRows"));
    m_table->view()->setAccessibleName(QStringLiteral("نواقص المخزن"));
    column->addWidget(m_table);

    // A child of the table's head but in no layout, so nothing positions it except placeSelectAll,
    // which the filter below calls when the head is resized or shown.
    m_selectAll = new ShortageCheck(m_table->head());
    m_selectAll->setObjectName(QStringLiteral("shortageSelectAll"));
    m_selectAll->setOnTap([this] { m_holder->toggleAllVisible(); });
    m_table->head()->installEventFilter(this);

    // The footer: what is chosen and its cost, and the two ways out.
    PageCardOptions footerOptions;
    auto* footer = new PageCard(footerOptions);
    footer->setObjectName(QStringLiteral("shortageFooter"));
    auto* footerInner = new QWidget;
    auto* footerRow = new QHBoxLayout(footerInner);
    footerRow->setContentsMargins(dpMargins(16, 12, 16, 12));
    footerRow->setSpacing(dpi(12));
    auto* figures = new QVBoxLayout;
    figures->setSpacing(dpi(2));
    auto* line =
        new TextBlock(QString(), AppText::sans(13).withWeight(700).withColor(Roles::ink.strong));
    line->setObjectName(QStringLiteral("shortageFooterLine"));
    auto* cost =
        new TextBlock(QString(), AppText::mono(17).withWeight(800).withColor(Roles::ink.base));
    cost->setObjectName(QStringLiteral("shortageFooterCost"));
    cost->setLtr(true);
    cost->setSingleLine(true);
    figures->addWidget(line);
    figures->addWidget(cost);
    footerRow->addLayout(figures, 1);
    PageButtonOptions clearOptions;
    clearOptions.label = QStringLiteral("إلغاء التحديد");
    clearOptions.kind = Tone::plain;
    auto* clear = new PageButton(clearOptions);
    clear->setObjectName(QStringLiteral("shortageClear"));
    PageButtonOptions handOptions;
    handOptions.label = QStringLiteral("إنشاء قائمة شراء");
    handOptions.icon = PosIcon::buy;
    auto* handOver = new PageButton(handOptions);
    handOver->setObjectName(QStringLiteral("shortageHandOver"));
    handOver->setToolTip(QStringLiteral("F9"));
    footerRow->addWidget(clear);
    footerRow->addWidget(handOver);
    footer->addChild(footerInner);
    column->addWidget(footer);
    column->addStretch(1);
    body->addSection(list);
    // The members take these widgets under broader types, and showFooter casts some of them back.
    // A change of widget class here must be matched there.
    m_footer = footer;
    m_footerLine = line;
    m_footerCost = cost;
    m_clear = clear;
    m_handOver = handOver;

    PageTableDelegate* delegate = m_table->rowDelegate();
    // Each painter looks its row up at paint time, so it follows the current rows, and it leaves
    // the cell blank when the row is out of range.
    delegate->setCellPainter(shortageColCheck, [this](QPainter& p, const QRectF& cell,
                                                      const QModelIndex& i) {
        const ShortageRowView* r = m_model->rowAt(i.row());
        if (!r)
            return;
        const QSizeF side(dp(20), dp(20));
        // Custom painting is not mirrored by Qt, so each painter picks the starting side itself:
        // the right edge when the page runs right to left.
        const qreal x =
            layoutDirection() == Qt::RightToLeft ? cell.right() - side.width() : cell.left();
        ShortageCheck::paintBox(p, QRectF(QPointF(x, cell.center().y() - side.height() / 2), side),
                                r->chosen, false);
    });
    delegate->setCellPainter(shortageColGlyph, [this](QPainter& p, const QRectF& cell,
                                                      const QModelIndex& i) {
        const ShortageRowView* r = m_model->rowAt(i.row());
        if (!r)
            return;
        const qreal side = dp(30);
        const qreal x = layoutDirection() == Qt::RightToLeft ? cell.right() - side : cell.left();
        const QRectF tile(x, cell.center().y() - side / 2, side, side);
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Roles::surface.soft);
        p.drawRoundedRect(tile, dp(8), dp(8));
        p.restore();
        FormGlyph::paint(p, tile.adjusted(dp(6), dp(6), -dp(6), -dp(6)), r->form,
                         Roles::ink.strong);
    });
    delegate->setCellPainter(shortageColName, [this](QPainter& p, const QRectF& cell,
                                                     const QModelIndex& i) {
        const ShortageRowView* r = m_model->rowAt(i.row());
        if (!r)
            return;
        const auto dir = layoutDirection();
        shortageTwoLines(
            p, cell,
            shortageShape(r->name, AppText::sans(13.5).withWeight(700).withColor(Roles::ink.base),
                          cell.width(), dir),
            shortageShape(r->detail, AppText::sans(11.5).withColor(Roles::ink.soft), cell.width(),
                          dir),
            shortageStart(dir));
    });
    delegate->setCellPainter(shortageColStock, [this](QPainter& p, const QRectF& cell,
                                                      const QModelIndex& i) {
        const ShortageRowView* r = m_model->rowAt(i.row());
        if (!r)
            return;
        const auto dir = layoutDirection();
        const QColor ink = shortageLevelInk(r->level);
        // The stock figure is always shaped left to right, while its label below follows the page.
        const ShapedText figure =
            shortageShape(r->stock, AppText::mono(13).withWeight(800).withColor(ink), cell.width(),
                          Qt::LeftToRight);
        const ShapedText label = shortageShape(
            r->levelLabel, AppText::sans(11).withWeight(700).withColor(ink), cell.width(), dir);
        // The pill fits the wider of its two lines plus padding but never outgrows the cell. At a
        // scale of one, lines of 30 and 52 give 70, or 60 in a cell that is only 60 wide.
        const qreal w = std::min(cell.width(), std::max(figure.width(), label.width()) + dp(18));
        const qreal h = figure.height() + label.height() + dp(6);
        const qreal x = dir == Qt::RightToLeft ? cell.right() - w : cell.left();
        const QRectF pill(x, cell.center().y() - h / 2, w, h);
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(shortageLevelFill(r->level));
        p.drawRoundedRect(pill, dp(8), dp(8));
        p.restore();
        shortageTwoLines(p, pill, figure, label, Qt::AlignHCenter);
    });
    delegate->setCellPainter(shortageColQty, [this](QPainter& p, const QRectF& cell,
                                                    const QModelIndex& i) {
        const ShortageRowView* r = m_model->rowAt(i.row());
        if (!r)
            return;
        const auto dir = layoutDirection();
        const auto [minus, plus] = shortageStepperButtons(cell, dir);
        shortageRoundButton(p, minus, false, r->qty > 0);
        shortageRoundButton(p, plus, true, true);
        // The gap between the buttons, worked out without asking which one is on the left. With
        // buttons at 100 to 128 and 222 to 250, it starts at 128 and is 122 less 28, so 94 wide,
        // and ends at 222.
        const QRectF middle =
            QRectF(std::min(minus.right(), plus.right()), cell.top(),
                   std::abs(plus.center().x() - minus.center().x()) - minus.width(), cell.height());
        const ShapedText text =
            shortageShape(r->quantity, AppText::sans(13).withWeight(800).withColor(Roles::ink.base),
                          middle.width(), dir);
        text.draw(p,
                  QRectF(middle.left(), cell.center().y() - text.height() / 2, middle.width(),
                         text.height()),
                  Qt::AlignHCenter);
    });
    delegate->setCellPainter(
        shortageColTotal, [this](QPainter& p, const QRectF& cell, const QModelIndex& i) {
            const ShortageRowView* r = m_model->rowAt(i.row());
            if (!r)
                return;
            // The digits run left to right, yet the text as a whole is aligned to the page's
            // starting side when drawn below.
            const ShapedText text =
                shortageShape(r->total,
                              AppText::mono(13).withWeight(800).withColor(
                                  r->chosen ? Roles::accent.strong : Roles::ink.soft),
                              cell.width(), Qt::LeftToRight);
            text.draw(p,
                      QRectF(cell.left(), cell.center().y() - text.height() / 2, cell.width(),
                             text.height()),
                      shortageStart(layoutDirection()));
        });

    // Mouse presses arrive at the viewport but key presses at the view itself, so both need the
    // filter.
    m_table->view()->viewport()->installEventFilter(this);
    m_table->view()->installEventFilter(this);
    m_table->view()->setOnCellTap(
        [this](int row, int column) {
            const ShortageRowView* r = m_model->rowAt(row);
            if (!r)
                return false;
            // Copied because the calls below can make the holder report a change, and the handler
            // for that replaces the rows r points into.
            const QString id = r->productId;
            if (column == shortageColCheck) {
                m_holder->toggle(id);
                return true;
            }
            if (column == shortageColQty) {
                // Uses the same function and direction as the painter, so the areas that react lie
                // exactly where the buttons are drawn. The press point is in viewport coordinates,
                // and cellRect has to be in them too.
                const auto [minus, plus] = shortageStepperButtons(
                    QRectF(m_table->view()->cellRect(row, shortageColQty)), layoutDirection());
                if (minus.contains(m_pressAt))
                    m_holder->stepDown(id);
                else if (plus.contains(m_pressAt))
                    m_holder->stepUp(id);
                // Answers true even when the press fell between the buttons, so a near miss on the
                // quantity is not passed off as untouched.
                return true;
            }
            return false;
        },
        shortageColCheck);
    // Does the same as a tap on the check box, so the row as a whole acts as a larger target for
    // choosing a product.
    m_table->setOnRowTap([this](int row) {
        if (const ShortageRowView* r = m_model->rowAt(row))
            m_holder->toggle(r->productId);
    });

    // The signal covers later changes only, so the state the holder already has is shown once by
    // hand. Both need all the widgets above to exist.
    connect(m_holder, &StateHolderBase::changed, this, [this] { show(m_holder->state()); });
    show(m_holder->state());
    // Giving the page the focus puts the cursor in the search field, ready for typing or a scan.
    setFocusProxy(m_search->edit());
}

bool ShortagePage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_table->view()->viewport() && event->type() == QEvent::MouseButtonPress) {
        // The cell tap handler receives only a row and a column, so the exact point is kept for
        // telling minus from plus. The event is not consumed, and the view still handles the
        // press.
        m_pressAt = static_cast<QMouseEvent*>(event)->position().toPoint();
    } else if (watched == m_table->head() &&
               (event->type() == QEvent::Resize || event->type() == QEvent::Show)) {
        placeSelectAll();
    } else if (watched == m_table->view() && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const auto id = currentId();
        // The typed text is tested besides the key code, because a keyboard layout may produce the
        // sign from another key. For minus, the typographic sign U+2212 counts as well.
        const bool plus = key->key() == Qt::Key_Plus || key->text() == QLatin1String("+");
        const bool minus = key->key() == Qt::Key_Minus || key->text() == QLatin1String("-") ||
                           key->text() == QStringLiteral("\u2212");
        // The key is consumed only when a row is current; otherwise it goes on to the view as
        // usual.
        if (id && (plus || minus)) {
            plus ? m_holder->stepUp(*id) : m_holder->stepDown(*id);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Qt passes a key up to the page when the focused child does not accept it, so this works from the
// search as well as from the rows, as long as they leave the key alone.
void ShortagePage::keyPressEvent(QKeyEvent* event) {
    if (event->key() == kHandOverKey) {
        m_holder->handOver();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Gives the product and not the row number, because rows can move or vanish between two views. No
// current cell, or a row beyond the model, gives nothing.
std::optional<QString> ShortagePage::currentId() const {
    const QModelIndex index = m_table->view()->currentIndex();
    if (const ShortageRowView* r = index.isValid() ? m_model->rowAt(index.row()) : nullptr)
        return r->productId;
    return std::nullopt;
}

void ShortagePage::placeSelectAll() {
    QWidget* head = m_table->head();
    // The head's cells come from the delegate that lays out the rows, which keeps this box in line
    // with the boxes painted below it.
    const QList<QRectF> cells =
        m_table->rowDelegate()->cellRects(QRectF(head->rect()), head->layoutDirection());
    if (cells.isEmpty())
        return;
    const QRectF cell = cells[shortageColCheck];
    const QSize side = m_selectAll->size();
    // For a cell ending at 800 and a box 20 wide, right to left gives x at 780, so the box touches
    // the same edge as those in the rows.
    const int x = head->layoutDirection() == Qt::RightToLeft
                      ? static_cast<int>(cell.right()) - side.width()
                      : static_cast<int>(cell.left());
    m_selectAll->move(x, (head->height() - side.height()) / 2);
    m_selectAll->raise();
}

void ShortagePage::show(const ShortageView& view) {
    // Copied before m_shown is overwritten, since the comparisons below need the old view. On the
    // first call it is empty, and every part is built.
    const std::optional<ShortageView> before = m_shown;
    m_shown = view;
    if (!before || before->stats != view.stats)
        showStats(view.stats);
    m_filters->setVisible(view.filterBar);
    if (!before || before->chips != view.chips)
        showChips(view.chips);
    // Setting a line edit's text moves its cursor to the end, so it is left alone when it already
    // matches. Otherwise typing in the middle of a word would be disturbed by each change.
    if (m_search->edit()->text() != m_holder->input().search)
        m_search->edit()->setText(m_holder->input().search);
    if (!before || before->rows != view.rows || before->empty != view.empty ||
        before->loading != view.loading)
        showTable(view);
    // Not compared with the old view: it only updates widgets that already exist, and creates
    // none.
    showFooter(view);
}

void ShortagePage::showStats(const QList<ShortageStat>& stats) {
    // The cards are built anew each time, so no pointer to one may be kept between calls.
    clearLayout(m_stats);
    static const char* const names[] = {"shortageStatRows", "shortageStatOut", "shortageStatChosen",
                                        "shortageStatCost"};
    QList<StatCard*> cards;
    for (int i = 0; i < stats.size(); ++i) {
        StatCardOptions options;
        options.label = stats[i].label;
        // Isolated as left to right, so signs and separators in the figure are not reordered by
        // the Arabic text around it.
        options.value = isolate(stats[i].value, {.leftToRight = true});
        options.unit = stats[i].unit;
        options.icon = shortageIcon(stats[i].glyph);
        options.tone = stats[i].tone;
        auto* card = new StatCard(options);
        // Names go by position, and the test keeps a fifth figure from reading past the end of the
        // array; it would simply have no name.
        if (i < 4)
            card->setObjectName(QString::fromLatin1(names[i]));
        cards.append(card);
    }
    auto* grid = new StatGrid(cards);
    grid->setObjectName(QStringLiteral("shortageStats"));
    m_stats->addWidget(grid);
}

void ShortagePage::showChips(const QList<ShortageChip>& chips) {
    clearLayout(m_chips);
    for (const ShortageChip& chip : chips) {
        PageChipOptions options;
        options.label = chip.label;
        options.selected = chip.selected;
        options.count = chip.count;
        // The handler runs long after this loop, when the chip it came from may be gone, so it
        // holds its own copy.
        const auto filter = chip.filter;
        options.onTap = [this, filter] { m_holder->tapChip(filter); };
        auto* part = new PageChip(options);
        // A chip without a filter is the one for all rows.
        part->setObjectName(chip.filter ? QStringLiteral("shortageChip")
                                        : QStringLiteral("shortageChipAll"));
        m_chips->addWidget(part);
    }
    // A flow layout's height depends on how its chips wrap, so the parent is told that the size it
    // knows may be out of date.
    m_chipBox->updateGeometry();
}

void ShortagePage::showTable(const ShortageView& view) {
    clearLayout(m_empty);
    m_loading->setVisible(view.loading);
    if (view.empty) {
        auto* empty = new PageEmpty(PosIcon::check, view.empty->title, view.empty->text);
        empty->setObjectName(QStringLiteral("shortageEmpty"));
        m_empty->addWidget(empty);
    }
    // Must be read before the rows are replaced: afterwards the same row number could belong to
    // another product.
    const auto keep = currentId();
    m_model->setRowsOf(view.rows);
    if (keep) {
        // The cursor follows its product to the new row, so repeated plus or minus keys keep
        // acting on the same one. If the product has left the list, nothing is restored.
        if (const int row = m_model->rowOf(*keep); row >= 0)
            m_table->view()->setCurrentIndex(m_model->index(row, 0));
    }
    // The table and its footer come and go together; with no rows there is nothing to total or
    // hand over.
    const bool table = !view.rows.isEmpty();
    m_table->setVisible(table);
    m_footer->setVisible(table);
}

void ShortagePage::showFooter(const ShortageView& view) {
    m_selectAll->setChecked(view.allVisibleChosen);
    // A static cast checks nothing at run time. It holds because the constructor stored a
    // TextBlock here, and the same goes for the casts below.
    static_cast<TextBlock*>(m_footerLine)->setText(view.footerLine);
    static_cast<TextBlock*>(m_footerCost)->setText(view.footerCost);
    auto* clear = static_cast<PageButton*>(m_clear);
    auto* hand = static_cast<PageButton*>(m_handOver);
    // An empty function takes the action away while the view says the actions are off. Both
    // buttons are set again on every call, so they follow the flag in either direction.
    clear->setAction(view.actionsEnabled
                         ? std::function<void()>([this] { m_holder->clearSelection(); })
                         : std::function<void()>());
    hand->setAction(view.actionsEnabled ? std::function<void()>([this] { m_holder->handOver(); })
                                        : std::function<void()>());
    hand->setLabel(view.handOverLabel);
}

}  // namespace velora
