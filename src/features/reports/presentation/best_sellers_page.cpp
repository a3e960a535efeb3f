/*
 * Lays out the best sellers page and keeps it in step with its view holder. The constructor builds
 * the lasting widgets once: hero, figures slot, filters and table. User input goes to the holder,
 * whose changed signal brings the new state back through show, which rebuilds just the parts that
 * differ. The table has two sources that must agree: the model holds the cells, while the custom
 * painters for rank, glyph, name and share read the rows kept in m_shown. For that reason show
 * stores the view before showTable touches the model.
 */
#include "features/reports/presentation/best_sellers_page.h"

#include "features/navigation/presentation/screen_registry.h"
#include "features/reports/presentation/report_parts.h"
#include "kit/controls/loading_pane.h"
#include "kit/layout/layout_clearing.h"
#include "kit/layout/paint_direction.h"
#include "kit/nav/filter_bar.h"
#include "kit/nav/page_search_field.h"
#include "kit/page/page_body.h"
#include "kit/page/page_button.h"
#include "kit/page/page_card.h"
#include "kit/page/page_empty.h"
#include "kit/page/page_fab.h"
#include "kit/page/page_hero.h"
#include "kit/page/page_table.h"
#include "kit/page/page_table_model.h"
#include "kit/page/page_tabs.h"
#include "kit/page/stat_grid.h"
#include "kit/text/shaped_text.h"
#include "kit/theme/app_text.h"
#include "kit/theme/colour_roles.h"
#include "kit/theme/display_scale.h"
#include "kit/theme/rounded_box.h"

#include <QBoxLayout>
#include <QLineEdit>
#include <QPainter>

#include <cmath>

namespace velora {

namespace {

const QString kBestSellersExportLabel = QStringLiteral("تصدير التقرير");

// These positions are shared by the cell painters, the columns of the table look and the cells
// appended in showTable. A column moved or added in one place has to be changed in all of them,
// and in the column count given to the model.
enum BestSellersColumn { colRank, colGlyph, colName, colShare, colUnits, colRevenue, colProfit };

}  // namespace

// The table's cells, with the medal rows' tinted ground.
class BestSellersModel : public PageTableModel {
public:
    // 7 is the number of entries in BestSellersColumn.
    explicit BestSellersModel(QObject* parent) : PageTableModel(7, parent) {}

    // Only stores the list and emits no model signal, so a view would not repaint for it alone;
    // showTable calls it just before setRows.
    void setMedals(QList<std::optional<int>> medals) { m_medals = std::move(medals); }

    QVariant data(const QModelIndex& index, int role) const override {
        // The ground colour is answered at column 0. The last test asks whether the optional holds
        // a medal, not whether the medal is nonzero, so medal 0 is tinted too. Rows without a
        // medal, or beyond the list, get the base model's answer.
        if (role == page_table_role::rowColor && index.column() == 0 && index.row() >= 0 &&
            index.row() < m_medals.size() && m_medals[index.row()])
            return Roles::medalRow(*m_medals[index.row()]);
        return PageTableModel::data(index, role);
    }

private:
    QList<std::optional<int>> m_medals;
};

// The holder is created first because the callbacks below use it, and the first show comes last
// because it fills widgets made along the way.
BestSellersPage::BestSellersPage(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), m_container(container) {
    setObjectName(QStringLiteral("bestSellersPage"));
    m_holder = new BestSellersViewHolder(container, this);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // Created without a parent; adding it to the layout hands it to this page, which then deletes
    // it.
    auto* body = new PageBody;
    outer->addWidget(body);

    PageButtonOptions exportButton;
    exportButton.label = kBestSellersExportLabel;
    exportButton.icon = PosIcon::download;
    exportButton.kind = Tone::plain;
    exportButton.phone = PagePhoneButton::icon;
    // The metric is read when the button is tapped, not when it is built, so the export dialog
    // receives the one selected at that moment.
    exportButton.onTap = [this] {
        showReportExportModal(this, m_container, ReportKind::bestsellers,
                              QStringLiteral("تصدير الأكثر مبيعاً"), m_holder->state().metric);
    };
    auto* hero = new PageHero(QStringLiteral("الأكثر مبيعاً"), PosIcon::star, {exportButton});
    hero->setObjectName(QStringLiteral("bestSellersHero"));
    // The button is matched by its label, so both places use the same constant; a differing text
    // would break the pairing.
    nameHeroButtons(hero, {{kBestSellersExportLabel, QStringLiteral("bestSellersExport")}});
    body->addSection(hero);

    // An empty slot at this place in the page; show fills it and replaces its content when the
    // figures change.
    m_stats = reportSlot(body);

    m_search = new PageSearchField([this](const QString& text) { m_holder->setSearch(text); }, 260);
    m_search->setObjectName(QStringLiteral("bestSellersSearch"));
    m_search->edit()->setPlaceholderText(QStringLiteral("ابحث عن مادة"));
    // The number of each tab is the day count handed to setDays. The 30 here is just the starting
    // value, since the show at the end of the constructor sets the tab from the holder's state.
    m_days = new PageTabs(
        30,
        {{7, QStringLiteral("هذا الأسبوع")},
         {30, QStringLiteral("هذا الشهر")},
         {90, QStringLiteral("٩٠ يوماً")}},
        [this](const QVariant& v) { m_holder->setDays(v.toInt()); }, Tone::accent);
    m_days->setObjectName(QStringLiteral("bestSellersDays"));
    // The tabs carry plain integers, so the enum is cast on the way in and back again in the
    // callback; each tab must use the enumerator its label names.
    m_metric = new PageTabs(
        static_cast<int>(BestsellerMetric::units),
        {{static_cast<int>(BestsellerMetric::units), QStringLiteral("الكمية")},
         {static_cast<int>(BestsellerMetric::revenue), QStringLiteral("الإيراد")},
         {static_cast<int>(BestsellerMetric::profit), QStringLiteral("الربح")}},
        [this](const QVariant& v) {
            m_holder->setMetric(static_cast<BestsellerMetric>(v.toInt()));
        },
        Tone::accent);
    m_metric->setObjectName(QStringLiteral("bestSellersMetric"));
    auto* filters = new FilterBar({m_search, m_days, m_metric});
    filters->setObjectName(QStringLiteral("bestSellersFilters"));
    body->addSection(filters);

    auto* tableBox = new QWidget;
    auto* tableColumn = new QVBoxLayout(tableBox);
    tableColumn->setContentsMargins(0, dpi(12), 0, 0);
    tableColumn->setSpacing(0);
    // Holds the loading pane or a note above the table, in the same section. showTable empties and
    // refills it, while the table below stays and is merely shown or hidden.
    m_place = new QVBoxLayout;
    m_place->setContentsMargins(0, 0, 0, 0);
    tableColumn->addLayout(m_place);

    m_model = new BestSellersModel(this);
    PageTableLook look;
    look.columns = {PageTableColumn(3, QStringLiteral("الترتيب")),
                    PageTableColumn(2, QString()),
                    PageTableColumn(9, QStringLiteral("المادة")),
                    PageTableColumn(7, QStringLiteral("الحصة")),
                    PageTableColumn(4, QStringLiteral("الوحدات")),
                    PageTableColumn(5, QStringLiteral("الإيراد")),
                    PageTableColumn(5, QStringLiteral("الربح"))};
    look.leading = QList<int>{colRank, colGlyph, colName};
    look.leadLineHeight = 44;
    PageTableOptions tableOptions;
    tableOptions.hideHeadOnPhone = true;
    tableOptions.fitRows = true;
    m_table = new PageTable(look, m_model, tableOptions);
    m_table->setObjectName(QStringLiteral("bestSellersTable"));
    m_table->view()->setAccessibleName(QStringLiteral("الأكثر مبيعاً"));
    tableColumn->addWidget(m_table);
    body->addSection(tableBox);

    PageTableDelegate* delegate = m_table->rowDelegate();
    PageTableView* tableView = m_table->view();
    // Finds the shown row behind an index, or null before the first view, for an invalid index
    // (row -1) or past the end. The pointer leads into m_shown and is good only until the next
    // show, so painters use it at once and do not keep it.
    auto rowOf = [this](const QModelIndex& index) -> const BestSellerRow* {
        if (!m_shown || index.row() < 0 || index.row() >= m_shown->rows.size())
            return nullptr;
        return &m_shown->rows[index.row()];
    };
    // The painters capture rowOf by value, as it is a local of the constructor; that copy holds
    // the page pointer and so sees the current m_shown on each paint.
    delegate->setCellPainter(colRank, [this, rowOf, tableView](QPainter& p, const QRectF& cell,
                                                               const QModelIndex& index) {
        const BestSellerRow* row = rowOf(index);
        if (!row)
            return;
        // The direction is asked for at each paint, so start means the right edge in a
        // right-to-left layout and the left edge otherwise.
        const PaintDirection dir(layoutDirection());
        const QString number = QString::number(row->rank);
        if (row->medal) {
            // The medal is an index into the palette, so it must stay within the entries of
            // rankMedals.
            const QColor medal = Roles::rankMedals[*row->medal];
            // The stripe along the row's start edge.
            const QRectF rowRect = tableView->visualRect(index);
            p.fillRect(dir.atStart(QRectF(rowRect), dp(4)), medal);
            // A square at the start of the cell, centred in height: with a cell centre at 50 and a
            // side of 30 it runs from 35 to 65.
            const qreal side = dp(30);
            QRectF badge = dir.atStart(cell, side);
            badge.setTop(cell.center().y() - side / 2);
            badge.setHeight(side);
            paintRoundedBox(p, badge, dp(9), medal);
            const ShapedText text = ShapedText::shape(
                number, AppText::mono(13).withWeight(800).withColor(Roles::accent.on), {});
            text.draw(p, badge, Qt::AlignCenter);
            // Without this return the plain number would be drawn over the badge.
            return;
        }
        ShapedTextOptions options;
        options.direction = Qt::LeftToRight;
        const ShapedText text = ShapedText::shape(
            number, AppText::mono(13).withWeight(700).withColor(Roles::ink.soft), options);
        // As wide as the medal badge, so numbers with and without a badge are centred on the same
        // vertical line.
        QRectF box = dir.atStart(cell, dp(30));
        text.draw(p, box, Qt::AlignCenter);
    });
    delegate->setCellPainter(
        colGlyph, [this, rowOf](QPainter& p, const QRectF& cell, const QModelIndex& index) {
            if (const BestSellerRow* row = rowOf(index))
                paintGlyphTile(p, cell, row->form, 20, 30, layoutDirection());
        });
    delegate->setCellPainter(
        colName, [this, rowOf](QPainter& p, const QRectF& cell, const QModelIndex& index) {
            if (const BestSellerRow* row = rowOf(index))
                paintProductCell(p, cell, row->name, row->detail, row->medal.has_value(),
                                 layoutDirection());
        });
    // Draws the percentage with a bar beneath it, the two centred in the cell as one block.
    delegate->setCellPainter(colShare, [this, rowOf](QPainter& p, const QRectF& cell,
                                                     const QModelIndex& index) {
        const BestSellerRow* row = rowOf(index);
        if (!row)
            return;
        const PaintDirection dir(layoutDirection());
        const ShapedText text =
            ShapedText::shape(QString::number(row->share) + QLatin1Char('%'),
                              AppText::mono(12).withWeight(700).withColor(Roles::ink.strong), {});
        const qreal barHeight = dp(8);
        const qreal gap = dp(4);
        // Half the block's height above the centre: a text of 16, a gap of 4 and a bar of 8 make
        // 28, so drawing starts 14 above it. `top` then moves down past the text and gap to place
        // the bar.
        qreal top = cell.center().y() - (text.height() + gap + barHeight) / 2;
        text.draw(p,
                  dir.atStart(QRectF(cell.left(), top, cell.width(), text.height()), text.width()),
                  Qt::AlignCenter);
        top += text.height() + gap;
        // The bar leaves a little room before the next column.
        const QRectF track = dir.atStart(QRectF(cell.left(), top, cell.width(), barHeight),
                                         std::max(cell.width() - dp(12), barHeight));
        paintRoundedBox(p, track, barHeight / 2, Roles::pageGround);
        // The fill is the share's part of the track, from the same start edge: 25% of a track 88
        // wide is 22. At zero just the empty track shows.
        if (row->share > 0)
            paintRoundedBox(p, dir.atStart(track, track.width() * row->share / 100.0),
                            barHeight / 2, Roles::accent.base);
    });

    // The signal reports later changes only, so the state the holder already has is shown by hand
    // right after.
    connect(m_holder, &StateHolderBase::changed, this, [this] { show(m_holder->state()); });
    show(m_holder->state());
}

// Compares the new view with the last one shown and rebuilds what differs, so a change in the
// figures alone leaves the table as it is.
void BestSellersPage::show(const BestSellersView& view) {
    // Copied before m_shown is overwritten, or the comparisons below would set the view against
    // itself. It is empty on the first call, which makes both parts get built.
    const std::optional<BestSellersView> before = m_shown;
    m_shown = view;
    if (!before || before->stats != view.stats) {
        clearLayout(m_stats);
        m_stats->addWidget(reportStatGrid(view.stats, QStringLiteral("bestSellers")));
    }
    // The tabs follow the holder's state on every call, whether the change began with a tap on
    // them or elsewhere.
    m_days->setValue(view.days);
    m_metric->setValue(static_cast<int>(view.metric));
    if (!before || before->rows != view.rows || before->empty != view.empty ||
        before->loading != view.loading || before->failure != view.failure)
        showTable(view);
}

// At most one notice appears, with loading ahead of failure and failure ahead of empty. The rows
// are handled separately, so a view that has both rows and a notice shows the notice above the
// table.
void BestSellersPage::showTable(const BestSellersView& view) {
    clearLayout(m_place);
    if (view.loading) {
        auto* pane = new LoadingPane;
        pane->setObjectName(QStringLiteral("bestSellersLoading"));
        m_place->addWidget(pane);
    } else if (view.failure) {
        auto* note = new PageEmpty(PosIcon::alert, *view.failure);
        note->setObjectName(QStringLiteral("bestSellersFailure"));
        m_place->addWidget(note);
    } else if (view.empty) {
        auto* empty = new PageEmpty(view.empty->icon, view.empty->title, view.empty->message);
        empty->setObjectName(QStringLiteral("bestSellersEmpty"));
        m_place->addWidget(empty);
    }
    QList<QList<PageTableCell>> rows;
    QList<std::optional<int>> medals;
    // Cells go in the order of BestSellersColumn. The glyph cell is blank because its painter
    // takes the form from m_shown. A medal entry is added for each row, even when it is none, so
    // that both lists share their row numbers.
    for (const BestSellerRow& r : view.rows) {
        // Only the danger tone gives the danger colour; any other tone falls back to the ok
        // colour.
        const QColor profit = r.profitTone == Tone::danger ? Roles::danger.base : Roles::ok.base;
        rows.append({PageTableCell(QString::number(r.rank)), PageTableCell(), PageTableCell(r.name),
                     PageTableCell(QString::number(r.share)),
                     PageTableCell(reportCellFigure(r.units), PageCellLook::number),
                     PageTableCell(reportCellFigure(r.revenue), PageCellLook::number),
                     PageTableCell(reportCellFigure(r.profit), PageCellLook::number, profit)});
        medals.append(r.medal);
    }
    // Medals before rows, so that a repaint brought on by the new rows finds the tints that belong
    // to them.
    m_model->setMedals(medals);
    m_model->setRows(rows);
    // Without rows the whole table is hidden, its column heads included, leaving just the notice.
    m_table->setVisible(!view.rows.isEmpty());
}

}  // namespace velora
