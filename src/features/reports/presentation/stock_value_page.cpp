/*
 * Builds the page that shows what the stock is worth at cost and at sale price, how purchases
 * compare with sales, and which items lie idle. The constructor lays out the fixed frame once,
 * then passes the holder's state to present(), which runs again on its change signal and rebuilds
 * just the sections whose data differ. Tabs, search and sort write to the holder, and the result
 * comes back through present(). The idle table's painters read from m_shown, so that copy is
 * replaced before the model's rows. A request for the health sheet waits in a provider until the
 * page is visible.
 */
#include "features/reports/presentation/stock_value_page.h"

#include "core/providers/provider_container.h"
#include "features/navigation/presentation/screen_registry.h"
#include "features/reports/application/stock_health.h"
#include "features/reports/presentation/report_parts.h"
#include "features/reports/presentation/stock_health_card.h"
#include "kit/chart/grouped_bar_chart.h"
#include "kit/chart/split_bar.h"
#include "kit/controls/loading_pane.h"
#include "kit/icon/ic.h"
#include "kit/layout/layout_clearing.h"
#include "kit/layout/paint_direction.h"
#include "kit/nav/page_search_field.h"
#include "kit/nav/page_select.h"
#include "kit/page/framed_box.h"
#include "kit/page/layout_watch_p.h"
#include "kit/page/page_body.h"
#include "kit/page/page_button.h"
#include "kit/page/page_card.h"
#include "kit/page/page_empty.h"
#include "kit/page/page_hero.h"
#include "kit/page/page_table.h"
#include "kit/page/page_table_delegate.h"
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
#include <QPointer>
#include <QTimer>

namespace velora {

namespace {

// Used both as the hero button's label and as the key given to nameHeroButtons(), so the two stay
// equal when the wording changes.
const QString kStockValueExportLabel = QStringLiteral("تصدير التقرير");
const QString kStockValueDinar = QStringLiteral("د.ع");

// The order is shared by three places that must change together: the columns of the table look,
// the cells appended in showIdle() and the painters set by column number. The model's column count
// of 6 has to match as well.
enum StockValueColumn { svColGlyph, svColName, svColReason, svColExpiry, svColValue, svColAction };

// Muted text takes the soft ink here; the other tones go through the ink shared by the reports.
QColor stockValueInk(Tone tone) {
    return tone == Tone::muted ? Roles::ink.soft : reportInk(tone);
}

// A chip's ground for a tone: the tone's pale fill, the grey one for muted.
QColor stockValueGround(Tone tone) {
    return tone == Tone::plain ? Roles::surface.soft : roleOf(tone).soft;
}

// A trailing widget wins over a note, and with neither the card's trailing slot is left unset. The
// note's text is named after the card, so the capital card's note becomes "stockValueCapitalNote".
PageCard* stockValueCard(const QString& title, PosIcon icon, const QString& note,
                         const QString& name, QWidget* trailing = nullptr) {
    PageCardOptions options;
    options.title = title;
    options.icon = icon;
    if (trailing)
        options.trailing = trailing;
    else if (!note.isEmpty())
        options.trailing =
            reportText(note, AppText::sans(12).withWeight(600).withColor(Roles::ink.soft),
                       name + QStringLiteral("Note"));
    auto* card = new PageCard(options);
    card->setObjectName(name);
    return card;
}

// Gives a card a padded inner widget and returns that widget's column for the caller to fill. The
// column belongs to the inner widget, so it lasts only as long as the card's content does.
QVBoxLayout* stockValueBody(PageCard* card) {
    auto* inner = new QWidget;
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(dpMargins(16, 4, 16, 16));
    column->setSpacing(dpi(10));
    card->addChild(inner);
    return column;
}

QWidget* stockValueSwatch(const std::optional<QColor>& colour) {
    auto* swatch = new FramedBox(colour.value_or(Roles::none()), Roles::none(), 3);
    swatch->setFixedSize(dpSize(10, 10));
    return swatch;
}

// A chip over a line, at the cell's start edge.
void stockValueChipCell(QPainter& p, const QRectF& cell, const QString& chip, Tone tone,
                        const QString& line, Tone lineTone, Qt::LayoutDirection direction) {
    // Resolves "start" to the physical left or right, so the same arithmetic serves both text
    // directions.
    const PaintDirection dir(direction);
    ShapedTextOptions options;
    options.singleLine = true;
    options.direction = direction;
    // The pill drawn below is 16 wider than its text, so the text gives up that much to keep the
    // pill inside the cell: in a cell 100 wide the text gets 84. The floor of 20 keeps the width
    // positive in a very narrow cell.
    options.width = std::max(cell.width() - dp(16), dp(20));
    const ShapedText shapedChip = ShapedText::shape(
        chip, AppText::sans(11.5).withWeight(800).withColor(stockValueInk(tone)), options);
    // The second line has no pill around it, so it is shaped to the full cell width.
    options.width = cell.width();
    const ShapedText shapedLine = ShapedText::shape(
        line, AppText::sans(11).withWeight(600).withColor(stockValueInk(lineTone)), options);
    const qreal chipHeight = shapedChip.height() + dp(4);
    const qreal gap = line.isEmpty() ? 0 : dp(3);
    // With no line both the gap and the line's height drop out, leaving just the chip. A chip of
    // 18, a gap of 3 and a line of 14 need 35: a cell 46 high stacks them, one 30 high puts them
    // side by side.
    const qreal stacked = chipHeight + gap + (line.isEmpty() ? 0 : shapedLine.height());
    // A stacked row's line is one text line high: the line goes after the
    // chip instead of under it.
    const bool inLine = !line.isEmpty() && stacked > cell.height();
    // Centres what really stands in the column: the chip alone when the line goes beside it,
    // otherwise chip, gap and line as one block.
    qreal top = cell.center().y() - (inLine ? chipHeight : stacked) / 2;
    QRectF pill = dir.atStart(QRectF(cell.left(), top, cell.width(), chipHeight),
                              shapedChip.width() + dp(16));
    paintRoundedBox(p, pill, chipHeight / 2, stockValueGround(tone));
    shapedChip.draw(p, pill, Qt::AlignCenter);
    if (line.isEmpty())
        return;
    // The side is already worked out from the direction, and AlignAbsolute marks it as physical,
    // so that it is not mirrored a second time for right-to-left text.
    const Qt::Alignment start =
        (direction == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute;
    if (inLine) {
        // What is left of the cell past the pill and a gap of 8. The line is centred on the cell's
        // middle, as the pill is, so the two share an axis although their heights differ.
        const QRectF rest = dir.afterStart(cell, pill.width() + dp(8));
        shapedLine.draw(p,
                        QRectF(rest.left(), cell.center().y() - shapedLine.height() / 2,
                               rest.width(), shapedLine.height()),
                        start);
        return;
    }
    top += chipHeight + gap;
    shapedLine.draw(p, QRectF(cell.left(), top, cell.width(), shapedLine.height()), start);
}

// Two lines at the cell's start edge: the main text and the line under it.
void stockValueTwoLines(QPainter& p, const QRectF& cell, const QString& main, Tone mainTone,
                        const QString& line, Tone lineTone, Qt::LayoutDirection direction) {
    ShapedTextOptions options;
    options.singleLine = true;
    options.direction = direction;
    options.width = cell.width();
    const ShapedText first = ShapedText::shape(
        main, AppText::sans(12.5).withWeight(800).withColor(stockValueInk(mainTone)), options);
    const ShapedText second = ShapedText::shape(
        line, AppText::sans(11).withWeight(600).withColor(stockValueInk(lineTone)), options);
    // An empty second line counts for nothing, so the main text is then centred alone. Such a cell
    // also skips the side-by-side branch below, even when the main text is taller than the cell.
    const qreal h = first.height() + (line.isEmpty() ? 0 : second.height());
    const Qt::Alignment start =
        (direction == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute;
    if (!line.isEmpty() && h > cell.height()) {
        // One text line high (a stacked row): the line after the main text.
        const PaintDirection dir(direction);
        // Both texts are centred on this one height, since the larger main text and the smaller
        // line would not match if their tops were aligned.
        const qreal mid = cell.center().y();
        first.draw(p, QRectF(cell.left(), mid - first.height() / 2, cell.width(), first.height()),
                   start);
        // Starts after the main text's shaped width plus 8, on the left or the right as the
        // direction asks.
        const QRectF rest = dir.afterStart(cell, first.width() + dp(8));
        second.draw(p,
                    QRectF(rest.left(), mid - second.height() / 2, rest.width(), second.height()),
                    start);
        return;
    }
    qreal top = cell.center().y() - h / 2;
    first.draw(p, QRectF(cell.left(), top, cell.width(), first.height()), start);
    if (!line.isEmpty())
        second.draw(p, QRectF(cell.left(), top + first.height(), cell.width(), second.height()),
                    start);
}

}  // namespace

// The order matters. The holder comes first because the controls' callbacks write to it, and the
// layout watch, follow() and present() come last because they touch the table, the slots and the
// controls built before them.
StockValuePage::StockValuePage(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), m_container(container) {
    setObjectName(QStringLiteral("stockValuePage"));
    m_holder = new StockValueViewHolder(container, this);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* body = new PageBody;
    outer->addWidget(body);

    PageButtonOptions exportButton;
    exportButton.label = kStockValueExportLabel;
    exportButton.icon = PosIcon::download;
    exportButton.kind = Tone::plain;
    exportButton.phone = PagePhoneButton::icon;
    exportButton.onTap = [this] {
        showReportExportModal(this, m_container, ReportKind::stockValue,
                              QStringLiteral("تصدير القيمة المخزنية"));
    };
    auto* hero = new PageHero(QStringLiteral("القيمة المخزنية"), PosIcon::wallet, {exportButton});
    hero->setObjectName(QStringLiteral("stockValueHero"));
    nameHeroButtons(hero, {{kStockValueExportLabel, QStringLiteral("stockValueExport")}});
    body->addSection(hero);

    // Passing false asks for the card's full form, the one that opens the health sheet itself. The
    // box around it exists to carry the margin of 16 below the card.
    auto* health = new StockHealthCard(container, false);
    auto* healthBox = new QWidget;
    auto* healthColumn = new QVBoxLayout(healthBox);
    healthColumn->setContentsMargins(0, 0, 0, dpi(16));
    healthColumn->addWidget(health);
    body->addSection(healthBox);

    auto* top = new QWidget;
    // Holds the capital and summary cards, one under the other to begin with; follow() turns it
    // into a row on desktop widths.
    m_top = new QBoxLayout(QBoxLayout::TopToBottom, top);
    m_top->setContentsMargins(0, 0, 0, 0);
    m_top->setSpacing(dpi(16));
    m_capital = new QVBoxLayout;
    m_capital->setContentsMargins(0, 0, 0, 0);
    m_top->addLayout(m_capital, 1);
    // The summary sits in a widget of its own, not in a bare layout like the capital card, because
    // follow() fixes its width and a layout has no width to fix.
    m_summaryBox = new QWidget;
    m_summary = new QVBoxLayout(m_summaryBox);
    m_summary->setContentsMargins(0, 0, 0, 0);
    m_top->addWidget(m_summaryBox, 0);
    body->addSection(top);

    // A standing slot that showFlow() empties and refills, so the section keeps its place between
    // the cards above and the idle table below.
    m_flow = reportSlot(body);
    m_flow->setContentsMargins(0, dpi(16), 0, 0);

    // The idle card: its tabs, toolbar and table live as long as the page.
    m_threshold = new PageTabs(
        60,
        {{30, QStringLiteral("30 يوم")},
         {60, QStringLiteral("60 يوم")},
         {90, QStringLiteral("90 يوم")}},
        [this](const QVariant& v) { m_holder->setThreshold(v.toInt()); }, Tone::accent);
    m_threshold->setObjectName(QStringLiteral("stockValueThreshold"));
    PageCard* idle = stockValueCard(QStringLiteral("المواد الراكدة"), PosIcon::clock, {},
                                    QStringLiteral("stockValueIdle"), m_threshold);
    QVBoxLayout* idleColumn = stockValueBody(idle);
    auto* toolbar = new QHBoxLayout;
    toolbar->setSpacing(dpi(10));
    // The search field is created once and lies outside the parts that present() rebuilds, so the
    // text and the focus survive the table updates that typing brings about.
    m_search = new PageSearchField([this](const QString& text) { m_holder->setSearch(text); }, 260);
    m_search->setObjectName(QStringLiteral("stockValueSearch"));
    m_search->edit()->setPlaceholderText(QStringLiteral("ابحث عن مادة"));
    toolbar->addWidget(m_search);
    PageSelectItems sorts;
    // The sort orders travel through the select as integers and are cast back in its callback, so
    // the item values, the starting value and the setValue() call in present() all need the same
    // cast.
    for (const StockValueSort s : stock_value_view::sorts())
        sorts.append({static_cast<int>(s), stock_value_view::sortLabel(s)});
    m_sort = new PageSelect(
        static_cast<int>(StockValueSort::capital), sorts,
        [this](const QVariant& v) { m_holder->setSort(static_cast<StockValueSort>(v.toInt())); });
    m_sort->setObjectName(QStringLiteral("stockValueSort"));
    toolbar->addWidget(m_sort);
    // Starts empty and is filled by showIdle(). The stretch given to it below takes up the rest of
    // the toolbar.
    m_count = reportText({}, AppText::sans(12).withWeight(600).withColor(Roles::ink.soft),
                         QStringLiteral("stockValueIdleCount"));
    toolbar->addWidget(m_count, 1);
    idleColumn->addLayout(toolbar);
    // The slot between the toolbar and the table for the loading pane or the empty message. It
    // holds nothing while the stage is table.
    m_place = new QVBoxLayout;
    m_place->setContentsMargins(0, 0, 0, 0);
    idleColumn->addLayout(m_place);

    // Owned by the page and not by the table; its rows are replaced as a whole in showIdle().
    m_model = new PageTableModel(6, this);
    PageTableLook look;
    look.columns = {PageTableColumn(2, QString()),
                    PageTableColumn(9, QStringLiteral("المادة")),
                    PageTableColumn(6, QStringLiteral("سبب الركود")),
                    PageTableColumn(5, QStringLiteral("الصلاحية")),
                    PageTableColumn(4, QStringLiteral("القيمة بالكلفة")),
                    PageTableColumn(5, QStringLiteral("الإجراء المقترح"))};
    look.leading = QList<int>{svColGlyph, svColName, svColValue};
    look.footer = {svColAction};
    look.leadLineHeight = 46;
    PageTableOptions tableOptions;
    tableOptions.hideHeadOnPhone = true;
    tableOptions.fitRows = true;
    m_table = new PageTable(look, m_model, tableOptions);
    m_table->setObjectName(QStringLiteral("stockValueTable"));
    // Below this width six columns no longer fit, so the table keeps 820 on wide windows; follow()
    // lifts the minimum when the window turns into a phone layout.
    m_table->setMinimumWidth(dpi(820));
    m_table->view()->setAccessibleName(QStringLiteral("المواد الراكدة"));
    idleColumn->addWidget(m_table);
    auto* idleBox = new QWidget;
    auto* idleBoxColumn = new QVBoxLayout(idleBox);
    idleBoxColumn->setContentsMargins(0, dpi(16), 0, 0);
    idleBoxColumn->addWidget(idle);
    body->addSection(idleBox);

    PageTableDelegate* delegate = m_table->rowDelegate();
    // Finds the view row behind a table row. Between the change of m_shown and the model's
    // setRows() the table can still hold more rows than the new list, so the index is checked and
    // a stale row is simply not painted. The pointer looks into m_shown and must not be kept
    // beyond the paint call, since the next present() replaces the list.
    auto rowOf = [this](const QModelIndex& index) -> const IdleRowView* {
        if (!m_shown || index.row() < 0 || index.row() >= m_shown->idle.size())
            return nullptr;
        return &m_shown->idle[index.row()];
    };
    // Painters are set for five of the six columns. The value column has none, so its figure comes
    // from the model cell that showIdle() builds. The painters ask for layoutDirection() at paint
    // time, so a change of direction needs no new setup.
    delegate->setCellPainter(
        svColGlyph, [this, rowOf](QPainter& p, const QRectF& cell, const QModelIndex& index) {
            if (const IdleRowView* row = rowOf(index))
                paintGlyphTile(p, cell, row->form, 24, 34, layoutDirection());
        });
    delegate->setCellPainter(
        svColName, [this, rowOf](QPainter& p, const QRectF& cell, const QModelIndex& index) {
            if (const IdleRowView* row = rowOf(index))
                paintProductCell(p, cell, row->name, row->stock, false, layoutDirection());
        });
    delegate->setCellPainter(
        svColReason, [this, rowOf](QPainter& p, const QRectF& cell, const QModelIndex& index) {
            if (const IdleRowView* row = rowOf(index))
                stockValueChipCell(p, cell, row->reasonChip, row->reasonTone, row->reasonLine,
                                   Tone::muted, layoutDirection());
        });
    delegate->setCellPainter(
        svColExpiry, [this, rowOf](QPainter& p, const QRectF& cell, const QModelIndex& index) {
            if (const IdleRowView* row = rowOf(index))
                stockValueTwoLines(p, cell, row->expiry, row->expiryTone, row->expiryLine,
                                   row->expiryLineTone, layoutDirection());
        });
    // The action has no second line, so an empty one is passed and the chip stands alone in the
    // middle of the cell's height.
    delegate->setCellPainter(
        svColAction, [this, rowOf](QPainter& p, const QRectF& cell, const QModelIndex& index) {
            if (const IdleRowView* row = rowOf(index))
                stockValueChipCell(p, cell, row->action, row->actionTone, {}, Tone::muted,
                                   layoutDirection());
        });

    // The launcher's card may ask for the sheet while this page stands.
    container.listen(openStockHealthProvider, this, [this](const auto&) {
        if (isVisible())
            openHealthIfAsked();
    });

    m_watch = new LayoutWatch(this, [this](const PosLayout& layout) { follow(layout); });
    // The signal carries no data here, so the current state is read from the holder each time.
    // present() compares it with the last one shown, which makes a repeated signal cheap.
    connect(m_holder, &StateHolderBase::changed, this, [this] { present(m_holder->state()); });
    m_layout = m_watch->layout();
    follow(m_layout);
    // Shows the state the holder already has, since the connection above only reports later
    // changes.
    present(m_holder->state());
}

void StockValuePage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // After the frame: the sheet opens over the page as drawn.
    QPointer<StockValuePage> self(this);
    // A zero timer runs once control is back in the event loop. The page may have been hidden
    // again by then, so visibility is checked once more; the request then stays unread for the
    // next show.
    QTimer::singleShot(0, this, [self] {
        if (self && self->isVisible())
            self->openHealthIfAsked();
    });
}

// Consumes a pending request at most once. Both the provider's listener and showEvent() may call
// it for the same request, and whichever comes second finds nothing to do.
void StockValuePage::openHealthIfAsked() {
    OpenStockHealth& asked = m_container.read(openStockHealthProvider);
    if (!asked.state())
        return;
    // Cleared before the sheet opens: if clearing notifies the listener, the nested call sees no
    // request and returns, and showing the page again later does not bring the sheet back.
    asked.clear();
    showStockHealth(this, m_container);
}

// Applies a new window layout in two independent steps, the phone one for the table and the
// desktop one for the top cards.
void StockValuePage::follow(const PosLayout& layout) {
    // Compared before m_layout is overwritten in the next line; the other way round no change
    // would ever be seen.
    const bool phoneChanged = layout.isPhone() != m_layout.isPhone();
    m_layout = layout;
    if (phoneChanged) {
        m_table->setMinimumWidth(layout.isPhone() ? 0 : dpi(820));
        m_table->view()->viewport()->update();
    }
    const bool desktop = layout.isDesktop();
    // Must stay below the phone step. Going from a phone to a middle width leaves desktop false on
    // both sides, so an earlier return would skip the table's new minimum width.
    if (m_desktop == desktop)
        return;
    m_desktop = desktop;
    // Above 1180 the capital card takes the free width and the summary 340.
    m_top->setDirection(desktop ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    if (desktop)
        m_summaryBox->setFixedWidth(dpi(340));
    else {
        // setFixedWidth() sets both the minimum and the maximum, so both have to be undone.
        // Clearing just one would leave the summary held at 340 from the other side when the cards
        // are stacked.
        m_summaryBox->setMinimumWidth(0);
        m_summaryBox->setMaximumWidth(QWIDGETSIZE_MAX);
    }
}

// Brings the page in line with a state by comparing it with the last one shown. On the first call
// there is none, so all three sections are built. Later a change that touches the idle list alone,
// such as a search, leaves the cards and the chart standing.
void StockValuePage::present(const StockValueView& view) {
    const std::optional<StockValueView> before = m_shown;
    // Stored before the sections are rebuilt, because the table's painters read their rows from
    // m_shown and not from the model.
    m_shown = view;
    // The controls are set from the holder's input, so they show the values in force even when
    // something other than a click changed them.
    m_threshold->setValue(static_cast<int>(m_holder->input().threshold));
    m_sort->setValue(static_cast<int>(m_holder->input().sort));
    // Decides whether the top cards are rebuilt. The latent profit and the formatted amounts are
    // drawn by showCapital() but not compared here, so they may change only together with one of
    // these fields. A new independent field shown there needs its own comparison.
    if (!before || before->atCost != view.atCost || before->atSale != view.atSale ||
        before->units != view.units || before->summary != view.summary)
        showCapital(view);
    if (!before || before->flow != view.flow || before->monthsLabel != view.monthsLabel)
        showFlow(view);
    if (!before || before->idle != view.idle || before->idleStage != view.idleStage ||
        before->idleCount != view.idleCount || before->emptyTitle != view.emptyTitle ||
        before->emptyText != view.emptyText)
        showIdle(view);
}

// Throws away both top cards and builds them anew, so no pointer to a widget inside them may be
// kept between calls.
void StockValuePage::showCapital(const StockValueView& view) {
    clearLayout(m_capital);
    clearLayout(m_summary);
    PageCard* capital = stockValueCard(QStringLiteral("قيمة المخزون الحالي"), PosIcon::wallet,
                                       view.units, QStringLiteral("stockValueCapital"));
    QVBoxLayout* column = stockValueBody(capital);
    column->addWidget(reportText(QStringLiteral("بالكلفة — المبلغ المجمَّد فعلاً"),
                                 AppText::sans(12).withWeight(600).withColor(Roles::ink.soft)));
    auto* amount = new QHBoxLayout;
    amount->setSpacing(dpi(6));
    amount->addWidget(
        reportFigure(view.costText, 28, Roles::ink.base, QStringLiteral("stockValueCost")), 0);
    amount->addWidget(
        reportText(kStockValueDinar, AppText::sans(13).withWeight(700).withColor(Roles::ink.soft)),
        0, Qt::AlignBottom);
    amount->addStretch(1);
    column->addLayout(amount);
    SplitBar::Data data;
    // The two parts together make up the value at sale price, as the legend's last entry says: a
    // cost of 600 and a latent profit of 200 fill a bar that stands for 800.
    data.segments = {BarSegment{view.atCost, Roles::costShare, 14},
                     BarSegment{view.latent, Roles::ok.strong, 12}};
    data.height = 36;
    data.radius = 11;
    data.decimals = 1;
    auto* bar = new SplitBar(data);
    bar->setObjectName(QStringLiteral("stockValueSplit"));
    column->addWidget(bar);
    auto* legend = new QHBoxLayout;
    legend->setSpacing(dpi(16));
    // The sale price is the sum of the other two and has no segment in the bar, so its colour is
    // left empty and the loop below adds no swatch for it. The colours of the first two must match
    // the segments above.
    const struct {
        std::optional<QColor> colour;
        QString label;
        QString amount;
        QString name;
    } entries[] = {{Roles::costShare, QStringLiteral("الكلفة"), view.costText,
                    QStringLiteral("stockValueLegendCost")},
                   {Roles::ok.strong, QStringLiteral("الربح الكامن"), view.latentText,
                    QStringLiteral("stockValueLegendLatent")},
                   {std::nullopt, QStringLiteral("= بسعر البيع"), view.saleText,
                    QStringLiteral("stockValueLegendSale")}};
    for (const auto& e : entries) {
        auto* entry = new QHBoxLayout;
        entry->setSpacing(dpi(6));
        if (e.colour)
            entry->addWidget(stockValueSwatch(e.colour), 0, Qt::AlignVCenter);
        entry->addWidget(
            reportText(e.label, AppText::sans(12).withWeight(600).withColor(Roles::ink.strong)));
        entry->addWidget(reportFigure(e.amount, 12.5, Roles::ink.base, e.name));
        legend->addLayout(entry);
    }
    legend->addStretch(1);
    column->addLayout(legend);
    auto* note = new FramedBox(Roles::info.soft, Roles::none(), 10);
    auto* noteRow = new QHBoxLayout(note);
    noteRow->setContentsMargins(dpMargins(12, 10, 12, 10));
    noteRow->setSpacing(dpi(8));
    noteRow->addWidget(new Ic(PosIcon::alert, 16, Roles::accent.base), 0, Qt::AlignTop);
    auto* noteText = reportText(
        QStringLiteral("«بالكلفة» هو ما دُفع للمذاخر — وهو الرقم المقصود بسؤال «كم مالاً في "
                       "الصيدلية». «بسعر البيع» إيراد متوقَّع لو بيع كل المخزون، والفرق بينهما "
                       "ربح لم يتحقق بعد."),
        AppText::sans(12).withWeight(600).withColor(Roles::accent.strong));
    noteText->setMaxLines(0);
    noteRow->addWidget(noteText, 1);
    column->addWidget(note);
    // The alignment keeps the card at its natural height when the summary beside it is taller.
    m_capital->addWidget(capital, 0, Qt::AlignTop);

    PageCard* summary = stockValueCard(QStringLiteral("ملخّص"), PosIcon::box, {},
                                       QStringLiteral("stockValueSummary"));
    QVBoxLayout* rows = stockValueBody(summary);
    rows->setSpacing(dpi(8));
    for (int i = 0; i < view.summary.size(); ++i) {
        const StockValueLine& l = view.summary[i];
        // Rules go between lines, with none above the first: four lines get three rules.
        if (i > 0) {
            auto* rule = new FramedBox(Roles::surface.soft, Roles::none(), 0);
            rule->setFixedHeight(dpi(1));
            rows->addWidget(rule);
        }
        auto* line = new QHBoxLayout;
        line->setSpacing(dpi(10));
        auto* left = new QVBoxLayout;
        left->setSpacing(dpi(2));
        left->addWidget(
            reportText(l.label, AppText::sans(12.5).withWeight(700).withColor(Roles::ink.base)));
        if (!l.note.isEmpty())
            left->addWidget(
                reportText(l.note, AppText::sans(11).withWeight(600).withColor(Roles::ink.soft)));
        line->addLayout(left, 1);
        auto* right = new QVBoxLayout;
        right->setSpacing(dpi(2));
        auto* value = reportFigure(l.value, 14, stockValueInk(l.valueTone),
                                   QStringLiteral("stockValueSummaryValue"));
        // The values share one object name, so the line's index is stored on each to tell them
        // apart.
        value->setProperty("line", i);
        right->addWidget(value, 0, Qt::AlignLeft);
        if (!l.valueNote.isEmpty())
            right->addWidget(reportText(l.valueNote, AppText::sans(11).withWeight(700).withColor(
                                                         stockValueInk(l.valueNoteTone))),
                             0, Qt::AlignLeft);
        line->addLayout(right);
        rows->addLayout(line);
    }
    // Takes up spare height at the bottom, so the lines stay together at the top when the card is
    // stretched.
    rows->addStretch(1);
    m_summary->addWidget(summary);
}

// Rebuilds the purchases and sales chart in its slot. The card's note joins the months' label and
// the currency, which spares the bars a unit of their own.
void StockValuePage::showFlow(const StockValueView& view) {
    clearLayout(m_flow);
    PageCard* card = stockValueCard(QStringLiteral("السحوبات مقابل المبيعات"), PosIcon::flow,
                                    view.monthsLabel + QStringLiteral(" · ") + kStockValueDinar,
                                    QStringLiteral("stockValueFlow"));
    QVBoxLayout* column = stockValueBody(card);
    GroupedBarChart::Data data;
    data.series = {{QStringLiteral("السحوبات (الشراء)"), Roles::accent.base},
                   {QStringLiteral("المبيعات"), Roles::ok.strong}};
    // One bucket becomes a group of two bars. The order purchase, then sale must match the order
    // of the series above, or the bars would take each other's colour and legend text.
    for (const StockFlowBucket& b : view.flow)
        data.buckets.append(ChartBucket{b.label, {b.buy, b.sell}, b.tag, stockValueInk(b.tagTone)});
    data.emptyText = QStringLiteral("لا توجد حركة شراء أو بيع بعد");
    data.height = 150;
    data.minGroupWidth = 64;
    data.barWidth = 30;
    auto* chart = new GroupedBarChart(data);
    chart->setObjectName(QStringLiteral("stockValueFlowChart"));
    column->addWidget(chart);
    column->addWidget(new ChartLegend(data.series));
    column->addWidget(reportText(QStringLiteral("كلاهما بالكلفة — لتكون المقارنة على أساس واحد"),
                                 AppText::sans(11.5).withWeight(600).withColor(Roles::ink.soft)));
    m_flow->addWidget(card);
}

// Fills the slot above the table according to the stage, then updates the rows. The toolbar stays
// usable in each stage because it lies outside the slot.
void StockValuePage::showIdle(const StockValueView& view) {
    clearLayout(m_place);
    m_count->setText(view.idleCount);
    using Stage = StockValueView::IdleStage;
    if (view.idleStage == Stage::loading) {
        auto* pane = new LoadingPane;
        pane->setObjectName(QStringLiteral("stockValueLoading"));
        pane->setFixedHeight(dpi(48));
        m_place->addWidget(pane);
    } else if (view.idleStage != Stage::table) {
        auto* empty =
            new PageEmpty(view.idleStage == Stage::failed ? PosIcon::alert : PosIcon::check,
                          view.emptyTitle, view.emptyText);
        empty->setObjectName(QStringLiteral("stockValueEmpty"));
        m_place->addWidget(empty);
    }
    // The cells follow the order of the column enum. The glyph's cell is empty because its painter
    // draws from m_shown, and the value cell carries its own look and colour because no painter is
    // set for it.
    QList<QList<PageTableCell>> rows;
    for (const IdleRowView& r : view.idle) {
        rows.append(
            {PageTableCell(), PageTableCell(r.name), PageTableCell(r.reasonChip),
             PageTableCell(r.expiry),
             PageTableCell(reportCellFigure(r.value), PageCellLook::number, Roles::warn.strong),
             PageTableCell(r.action)});
    }
    m_model->setRows(rows);
    // Depends on the rows and not on the stage, so if rows are present during loading, the pane
    // appears above them and the table stays in view.
    m_table->setVisible(!view.idle.isEmpty());
}

}  // namespace velora
