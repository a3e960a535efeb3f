/*
 * Builds the profits page and keeps it in step with the state of one ProfitsViewHolder. The
 * controls write to that holder, its changed signal brings the new state to show(), and show()
 * rebuilds the trend, the analysis cards or the table where the fields behind them differ from the
 * last view. That last view stays in m_shown, which the table's cell painters read at paint time,
 * so it is replaced before new rows reach the model. Width changes come in through follow(), which
 * turns the top row and rebuilds the cards. The constructor needs its widgets in place before its
 * closing calls to follow() and show().
 */
#include "features/reports/presentation/profits_page.h"

#include "features/navigation/presentation/screen_registry.h"
#include "features/reports/presentation/profit_card_parts.h"
#include "features/reports/presentation/report_parts.h"
#include "kit/chart/trend_chart.h"
#include "kit/controls/loading_pane.h"
#include "kit/icon/ic.h"
#include "kit/layout/layout_clearing.h"
#include "kit/layout/paint_direction.h"
#include "kit/nav/filter_bar.h"
#include "kit/nav/page_search_field.h"
#include "kit/nav/page_select.h"
#include "kit/overlay/overlay_route.h"
#include "kit/page/framed_box.h"
#include "kit/page/layout_watch_p.h"
#include "kit/page/page_body.h"
#include "kit/page/page_button.h"
#include "kit/page/page_card.h"
#include "kit/page/page_empty.h"
#include "kit/page/page_fab.h"
#include "kit/page/page_hero.h"
#include "kit/page/page_table.h"
#include "kit/page/page_table_model.h"
#include "kit/page/page_tabs.h"
#include "kit/text/shaped_text.h"
#include "kit/text/text_block.h"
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

// Used both as the button's label and in nameHeroButtons, where it is paired with the object name,
// so the two must stay the same text.
const QString kProfitsExportLabel = QStringLiteral("تصدير التقرير");

// Column positions in the table. The order has to match look.columns in the constructor and the
// cells appended in showTable, because painters are attached by these numbers: moving
// profitsColMargin without its cell would paint the meter over another column.
enum ProfitsColumn {
    profitsColGlyph,
    profitsColName,
    profitsColCost,
    profitsColPrice,
    profitsColUnitProfit,
    profitsColSold,
    profitsColProfit,
    profitsColMargin
};

// The change block: the arrow and the change over "مقابل الفترة السابقة".
QWidget* profitsDelta(const SalesDelta& delta) {
    // One role colours the whole block: the soft shade is its ground, the strong shade its arrow,
    // figure and caption. The choice rests on the up flag alone, not on the sign in the text.
    const ColourRole& role = delta.up ? Roles::ok : Roles::warn;
    auto* box = new FramedBox(role.soft, Roles::none(), 10);
    box->setObjectName(QStringLiteral("profitsDelta"));
    box->setProperty("up", delta.up);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(dpMargins(10, 6, 10, 6));
    column->setSpacing(dpi(1));
    auto* line = new QHBoxLayout;
    line->setSpacing(dpi(4));
    line->addStretch(1);
    line->addWidget(new Ic(delta.up ? PosIcon::arrowUp : PosIcon::arrowDown, 14, role.strong), 0,
                    Qt::AlignVCenter);
    line->addWidget(reportFigure(delta.text, 14, role.strong, QStringLiteral("profitsDeltaText")));
    line->addStretch(1);
    column->addLayout(line);
    auto* caption = reportText(QStringLiteral("مقابل الفترة السابقة"),
                               AppText::sans(11).withWeight(600).withColor(role.strong));
    caption->setAlign(TextBlock::Align::center);
    column->addWidget(caption);
    // Fixed both ways, so the block keeps the size its content asks for when the row in showTrend
    // has width to spare.
    box->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return box;
}

// The margin meter: the track, the product's fill and the overall mark.
void profitsPaintMeter(QPainter& p, const QRectF& band, double fill, double mark,
                       const QColor& colour, const PaintDirection& dir) {
    const qreal trackHeight = dp(7);
    const QRectF track(band.left(), band.center().y() - trackHeight / 2, band.width(), trackHeight);
    paintRoundedBox(p, track, trackHeight / 2, Roles::surface.soft);
    // A fill of zero or below leaves the bare track. The fill is a share of the width and is not
    // capped here, so it has to be at most 1 to stay on the track: 0.25 on a track 80 wide colours
    // 20.
    if (fill > 0)
        paintRoundedBox(p, dir.atStart(track, track.width() * fill), trackHeight / 2, colour);
    const qreal markWidth = dp(2);
    // Held back by the mark's own thickness, so that it stays whole at the far end. In a band 80
    // wide with a mark 2 wide, 0.25 gives 20, while 1.0 gives 78 instead of 80.
    const qreal at = std::min(band.width() * mark, band.width() - markWidth);
    // The mark is cut in two steps so that it works in both reading directions: a slice from the
    // start edge to the mark's far side, then the last markWidth of that slice. With at = 20 and a
    // mark 2 wide, the slice is 22 wide and the mark covers 20 to 22, counted from the right in a
    // right-to-left layout.
    QRectF line = dir.atStart(
        QRectF(band.left(), band.center().y() - dp(11) / 2, band.width(), dp(11)), at + markWidth);
    line = dir.atEnd(line, markWidth);
    // Opacity stays set on a painter, so without the save and restore whatever is drawn after this
    // meter would come out at half strength too.
    p.save();
    p.setOpacity(0.5);
    p.fillRect(line, Roles::ink.soft);
    p.restore();
}

}  // namespace

ProfitsPage::ProfitsPage(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), m_container(container) {
    setObjectName(QStringLiteral("profitsPage"));
    // Made before the controls, whose callbacks forward to it, and given the page as its parent.
    m_holder = new ProfitsViewHolder(container, this);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* body = new PageBody;
    outer->addWidget(body);

    PageButtonOptions exportButton;
    exportButton.label = kProfitsExportLabel;
    exportButton.icon = PosIcon::download;
    exportButton.kind = Tone::plain;
    exportButton.phone = PagePhoneButton::icon;
    exportButton.onTap = [this] {
        showReportExportModal(this, m_container, ReportKind::profits,
                              QStringLiteral("تصدير تقرير الأرباح"));
    };
    auto* hero = new PageHero(QStringLiteral("الأرباح"), PosIcon::percent, {exportButton});
    hero->setObjectName(QStringLiteral("profitsHero"));
    nameHeroButtons(hero, {{kProfitsExportLabel, QStringLiteral("profitsExport")}});
    body->addSection(hero);

    // The tabs have no place yet; the first showTrend puts them in the head of the trend card. The
    // number in each pair is what setDays receives.
    m_days = new PageTabs(
        30,
        {{30, QStringLiteral("30 يوم")},
         {60, QStringLiteral("60 يوم")},
         {90, QStringLiteral("90 يوم")}},
        [this](const QVariant& v) { m_holder->setDays(v.toInt()); }, Tone::accent);
    m_days->setObjectName(QStringLiteral("profitsDays"));

    // The trend card, and beside it on a desktop the column of the two
    // smaller cards.
    auto* top = new QWidget;
    // A plain QBoxLayout, because follow() switches it between stacked and side by side.
    m_top = new QBoxLayout(QBoxLayout::TopToBottom, top);
    m_top->setContentsMargins(0, 0, 0, 0);
    m_top->setSpacing(dpi(16));
    m_trend = new QVBoxLayout;
    m_trend->setContentsMargins(0, 0, 0, 0);
    m_top->addLayout(m_trend, 1);
    // The two smaller cards share a widget rather than a bare layout, so that follow() can fix the
    // width of both at once.
    m_side = new QWidget;
    m_sideColumn = new QVBoxLayout(m_side);
    m_sideColumn->setContentsMargins(0, 0, 0, 0);
    m_sideColumn->setSpacing(dpi(16));
    m_top->addWidget(m_side, 0);
    body->addSection(top);

    m_pareto = reportSlot(body);
    m_pareto->setContentsMargins(0, dpi(16), 0, 0);
    m_decisions = reportSlot(body);
    m_decisions->setContentsMargins(0, dpi(16), 0, 0);

    m_search = new PageSearchField([this](const QString& text) { m_holder->setSearch(text); }, 260);
    m_search->setObjectName(QStringLiteral("profitsSearch"));
    m_search->edit()->setPlaceholderText(QStringLiteral("ابحث عن مادة"));
    // The sort order travels through QVariant as an int and is cast back in the callback; show()
    // makes the same cast when it sets the value.
    m_sort = new PageSelect(
        static_cast<int>(ProfitSort::profit),
        {{static_cast<int>(ProfitSort::profit), QStringLiteral("الربح")},
         {static_cast<int>(ProfitSort::margin), QStringLiteral("الهامش")},
         {static_cast<int>(ProfitSort::revenue), QStringLiteral("الإيراد")},
         {static_cast<int>(ProfitSort::sold), QStringLiteral("المبيع")},
         {static_cast<int>(ProfitSort::name), QStringLiteral("الاسم")}},
        [this](const QVariant& v) { m_holder->setSort(static_cast<ProfitSort>(v.toInt())); });
    m_sort->setObjectName(QStringLiteral("profitsSort"));
    // -1 stands for no tier filter. The callback turns a negative number into nullopt and show()
    // turns an absent tier back into -1, which works as long as no MarginTier has a negative
    // value.
    PageSelectItems tiers{{-1, QStringLiteral("كل الهوامش")}};
    for (const MarginTier t : {MarginTier::high, MarginTier::mid, MarginTier::low})
        tiers.append({static_cast<int>(t), marginTierLabel(t)});
    m_tier = new PageSelect(-1, tiers, [this](const QVariant& v) {
        m_holder->setTier(v.toInt() < 0
                              ? std::nullopt
                              : std::optional<MarginTier>(static_cast<MarginTier>(v.toInt())));
    });
    m_tier->setObjectName(QStringLiteral("profitsTier"));
    auto* filters = new FilterBar({m_search, m_sort, m_tier});
    filters->setObjectName(QStringLiteral("profitsFilters"));
    auto* filterBox = new QWidget;
    auto* filterColumn = new QVBoxLayout(filterBox);
    filterColumn->setContentsMargins(0, dpi(16), 0, 0);
    filterColumn->addWidget(filters);
    body->addSection(filterBox);

    auto* tableBox = new QWidget;
    auto* tableColumn = new QVBoxLayout(tableBox);
    tableColumn->setContentsMargins(0, dpi(12), 0, 0);
    tableColumn->setSpacing(0);
    m_place = new QVBoxLayout;
    m_place->setContentsMargins(0, 0, 0, 0);
    tableColumn->addLayout(m_place);
    // The 8 has to agree with the ProfitsColumn values, the column list below and the number of
    // cells per row in showTable.
    m_model = new PageTableModel(8, this);
    PageTableLook look;
    look.columns = {PageTableColumn(2, QString()),
                    PageTableColumn(9, QStringLiteral("المادة")),
                    PageTableColumn(4, QStringLiteral("الكلفة")),
                    PageTableColumn(4, QStringLiteral("سعر البيع")),
                    PageTableColumn(4, QStringLiteral("ربح الوحدة")),
                    PageTableColumn(3, QStringLiteral("المبيع")),
                    PageTableColumn(5, QStringLiteral("الربح الكلي")),
                    PageTableColumn(5, QStringLiteral("الهامش"))};
    look.leading = QList<int>{profitsColGlyph, profitsColName};
    look.leadLineHeight = 46;
    PageTableOptions tableOptions;
    tableOptions.hideHeadOnPhone = true;
    tableOptions.fitRows = true;
    m_table = new PageTable(look, m_model, tableOptions);
    m_table->setObjectName(QStringLiteral("profitsTable"));
    m_table->view()->setAccessibleName(QStringLiteral("الأرباح"));
    tableColumn->addWidget(m_table);
    body->addSection(tableBox);

    PageTableDelegate* delegate = m_table->rowDelegate();
    // Finds the profit row behind a table index. The form, tier and meter share are not in the
    // model's cells, so the painters look them up by position, which holds because showTable
    // appends rows in the view's order. The bounds check covers a paint while the model still has
    // more rows than the new view: index 5 in a view of 5 rows gives nullptr, and nothing is
    // drawn.
    auto rowOf = [this](const QModelIndex& index) -> const ProfitRow* {
        if (!m_shown || index.row() < 0 || index.row() >= m_shown->rows.size())
            return nullptr;
        return &m_shown->rows[index.row()];
    };
    delegate->setCellPainter(
        profitsColGlyph, [this, rowOf](QPainter& p, const QRectF& cell, const QModelIndex& index) {
            if (const ProfitRow* row = rowOf(index))
                paintGlyphTile(p, cell, row->form, 26, 34, layoutDirection());
        });
    delegate->setCellPainter(
        profitsColName, [this, rowOf](QPainter& p, const QRectF& cell, const QModelIndex& index) {
            if (const ProfitRow* row = rowOf(index))
                paintProductCell(p, cell, row->name, row->formLabel, false, layoutDirection());
        });
    delegate->setCellPainter(
        profitsColMargin, [this, rowOf](QPainter& p, const QRectF& cell, const QModelIndex& index) {
            const ProfitRow* row = rowOf(index);
            if (!row || !m_shown)
                return;
            const PaintDirection dir(layoutDirection());
            const QColor ink = tierInk(row->tier);
            // Shaped left to right whatever the page's direction, so that the digits and signs of
            // the figure keep their order in a right-to-left layout.
            ShapedTextOptions options;
            options.direction = Qt::LeftToRight;
            options.singleLine = true;
            const ShapedText figure = ShapedText::shape(
                row->margin, AppText::mono(12.5).withWeight(800).withColor(ink), options);
            if (!m_layout.isPhone()) {
                // The figure above a meter as wide as the cell.
                const qreal gap = dp(3);
                // Centres the figure, the gap and the meter as one block. For a figure 15 high in
                // a cell centred at 30, the block is 15 + 3 + 11 = 29 high, so the figure starts
                // at 15.5 and the meter at 33.5.
                qreal top = cell.center().y() - (figure.height() + gap + dp(11)) / 2;
                figure.draw(p,
                            dir.atStart(QRectF(cell.left(), top, cell.width(), figure.height()),
                                        figure.width()),
                            Qt::AlignCenter);
                top += figure.height() + gap;
                // The meter is 10 narrower than the cell but at least 20 wide: a cell of 120 gives
                // 110, a cell of 25 gives 20.
                profitsPaintMeter(
                    p, QRectF(cell.left(), top, std::max(cell.width() - dp(10), dp(20)), dp(11)),
                    row->meter, m_shown->overallMark, ink, dir);
                return;
            }
            // On a phone the figure, then a meter 80 wide.
            const QRectF figureBox = dir.atStart(cell, figure.width());
            figure.draw(p,
                        QRectF(figureBox.left(), cell.center().y() - figure.height() / 2,
                               figureBox.width(), figure.height()),
                        Qt::AlignCenter);
            // The meter starts 8 after the figure on the reading side. In a cell 200 wide with a
            // figure of 40, left to right puts the meter at 48 to 128, and right to left puts the
            // figure at 160 to 200 and the meter at 72 to 152.
            const QRectF rest = dir.afterStart(cell, figure.width() + dp(8));
            profitsPaintMeter(p,
                              QRectF(dir.atStart(rest, dp(80)).left(),
                                     cell.center().y() - dp(11) / 2, dp(80), dp(11)),
                              row->meter, m_shown->overallMark, ink, dir);
        });

    // Created after the widgets, since its callback reaches the table, the top row and the side
    // column.
    m_watch = new LayoutWatch(this, [this](const PosLayout& layout) { follow(layout); });
    connect(m_holder, &StateHolderBase::changed, this, [this] { show(m_holder->state()); });
    // With m_layout set beforehand, this first follow() sees no change of phone state. It still
    // sets the row's direction, because m_desktop is empty, but builds no cards, because m_shown
    // is empty too; show() then builds them for the right layout.
    m_layout = m_watch->layout();
    follow(m_layout);
    show(m_holder->state());
}

// Handles two separate thresholds: crossing the phone one only repaints the table, crossing the
// desktop one rearranges the top row and rebuilds the cards.
void ProfitsPage::follow(const PosLayout& layout) {
    // Has to be worked out before m_layout is overwritten. The margin painter chooses its
    // arrangement from m_layout, so a change here asks the viewport for a repaint although no row
    // has changed.
    const bool phoneChanged = layout.isPhone() != m_layout.isPhone();
    m_layout = layout;
    const bool desktop = layout.isDesktop();
    if (phoneChanged)
        m_table->view()->viewport()->update();
    if (m_desktop == desktop)
        return;
    // Until the first call m_desktop is empty and equals neither true nor false, so that call gets
    // past the check above.
    m_desktop = desktop;
    // Above 1180 the trend takes the row's free width and, 16 beside it, a
    // column 336 wide holds the composition above the margin bands.
    m_top->setDirection(desktop ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    if (desktop)
        m_side->setFixedWidth(dpi(336));
    else {
        // setFixedWidth sets both the minimum and the maximum, so both are released here;
        // otherwise the stacked cards would keep the desktop column's width.
        m_side->setMinimumWidth(0);
        m_side->setMaximumWidth(QWIDGETSIZE_MAX);
    }
    // decisionsCard takes its side-by-side choice when it is built, so a change of layout needs
    // new cards even though the view is the same.
    if (m_shown)
        showCards(*m_shown);
}

// Brings the page to a new view. The control values are set each time, while each of the three
// parts is rebuilt only if a field it draws has changed, so a change confined to the rows leaves
// the chart and the cards alone.
void ProfitsPage::show(const ProfitsView& view) {
    // A copy of the old view is needed for the comparisons, since m_shown is replaced at once for
    // the painters that read it.
    const std::optional<ProfitsView> before = m_shown;
    m_shown = view;
    m_days->setValue(view.days);
    m_sort->setValue(static_cast<int>(view.sort));
    m_tier->setValue(view.tier ? static_cast<int>(*view.tier) : -1);
    if (!before || before->caption != view.caption || before->profit != view.profit ||
        before->delta != view.delta || before->trend != view.trend)
        showTrend(view);
    if (!before || before->composition != view.composition || before->bands != view.bands ||
        before->concentration != view.concentration || before->decisions != view.decisions)
        showCards(view);
    // overallMark is compared although no cell holds it: the margin painter draws it in every
    // meter, so a new value has to reach the table as well.
    if (!before || before->rows != view.rows || before->empty != view.empty ||
        before->loading != view.loading || before->failure != view.failure ||
        before->overallMark != view.overallMark)
        showTable(view);
}

// Rebuilds the trend card from nothing around the one lasting set of tabs. A Qt parent deletes its
// children, so the tabs are detached before the old card is cleared and handed to the new one as
// its trailing widget.
void ProfitsPage::showTrend(const ProfitsView& view) {
    // The tabs live on across rebuilds of the card.
    m_days->setParent(nullptr);
    clearLayout(m_trend);
    PageCardOptions options;
    options.title = QStringLiteral("الربح اليومي");
    options.icon = PosIcon::wallet;
    options.trailing = m_days;
    auto* card = new PageCard(options);
    card->setObjectName(QStringLiteral("profitsTrend"));
    auto* inner = new QWidget;
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(dpMargins(16, 4, 16, 16));
    column->setSpacing(dpi(8));
    auto* line = new QHBoxLayout;
    line->setSpacing(dpi(12));
    auto* figures = new QVBoxLayout;
    figures->setSpacing(dpi(2));
    figures->addWidget(reportText(view.caption,
                                  AppText::sans(12).withWeight(600).withColor(Roles::ink.soft),
                                  QStringLiteral("profitsCaption")));
    auto* amount = new QHBoxLayout;
    amount->setSpacing(dpi(6));
    amount->addWidget(
        reportFigure(view.profit, 26, Roles::ink.base, QStringLiteral("profitsTotal")));
    amount->addWidget(reportText(QStringLiteral("د.ع"),
                                 AppText::sans(13).withWeight(700).withColor(Roles::ink.soft)),
                      0, Qt::AlignBottom);
    amount->addStretch(1);
    figures->addLayout(amount);
    line->addLayout(figures, 1);
    // Without a delta the block is left out and the figures take the whole line.
    if (view.delta)
        line->addWidget(profitsDelta(*view.delta), 0, Qt::AlignVCenter);
    column->addLayout(line);
    TrendChart::Data data;
    for (const ProfitTrendPoint& point : view.trend)
        data.points.append(TrendPoint{point.date, point.value});
    data.height = 196;
    data.color = Roles::ok.strong;
    data.averageLabel = QStringLiteral("المعدل");
    data.emptyText = QStringLiteral("لا أرباح مسجّلة في هذه المدة");
    auto* chart = new TrendChart(data);
    chart->setObjectName(QStringLiteral("profitsTrendChart"));
    column->addWidget(chart);
    card->addChild(inner);
    m_trend->addWidget(card);
}

// Rebuilds all four analysis cards together, for a new view or a change of desktop state. It reads
// m_layout, so follow() stores the new layout before calling it.
void ProfitsPage::showCards(const ProfitsView& view) {
    clearLayout(m_sideColumn);
    clearLayout(m_pareto);
    clearLayout(m_decisions);
    m_sideColumn->addWidget(compositionCard(view.composition));
    m_sideColumn->addWidget(marginBandsCard(view.bands));
    // Takes up the spare height, so the two cards stay at the top when the trend card beside them
    // is taller.
    m_sideColumn->addStretch(1);
    m_pareto->addWidget(concentrationCard(view.concentration));
    m_decisions->addWidget(decisionsCard(view.decisions, m_layout.isDesktop()));
}

// Puts at most one message above the table and refills the rows. Loading wins over a failure, and
// a failure over the empty note; with none of them the place stays bare.
void ProfitsPage::showTable(const ProfitsView& view) {
    clearLayout(m_place);
    if (view.loading) {
        auto* pane = new LoadingPane;
        pane->setObjectName(QStringLiteral("profitsLoading"));
        m_place->addWidget(pane);
    } else if (view.failure) {
        auto* note = new PageEmpty(PosIcon::alert, *view.failure);
        note->setObjectName(QStringLiteral("profitsFailure"));
        m_place->addWidget(note);
    } else if (view.empty) {
        auto* empty = new PageEmpty(view.empty->icon, view.empty->title, view.empty->message);
        empty->setObjectName(QStringLiteral("profitsEmpty"));
        m_place->addWidget(empty);
    }
    // Rows are filled whatever message was chosen above, so a view that is loading and still has
    // rows shows both the pane and the table.
    QList<QList<PageTableCell>> rows;
    for (const ProfitRow& r : view.rows) {
        // The first cell is blank because the glyph painter draws from m_shown. Name and margin
        // carry their text even though painters draw those columns as well.
        rows.append(
            {PageTableCell(), PageTableCell(r.name),
             PageTableCell(reportCellFigure(r.unitCost), PageCellLook::number, Roles::ink.soft),
             PageTableCell(reportCellFigure(r.unitPrice), PageCellLook::number),
             PageTableCell(reportCellFigure(r.unitProfit), PageCellLook::number,
                           r.unitProfitNegative ? Roles::danger.base : Roles::ok.base),
             PageTableCell(reportCellFigure(r.sold), PageCellLook::number),
             PageTableCell(reportCellFigure(r.profit), PageCellLook::number, Roles::accent.base),
             PageTableCell(r.margin)});
    }
    m_model->setRows(rows);
    // With no rows the table is hidden, headings included, and only the message is left.
    m_table->setVisible(!view.rows.isEmpty());
}

}  // namespace velora
