/*
 * Lays out the sales report and redraws the parts whose data has changed. A tab passes its choice
 * to the holder, the holder signals a change, and show() compares the new view with the last one
 * before it rebuilds a card. The slots and tabs are made once in the constructor and stay; the
 * cards inside the slots are thrown away and built anew. The window's layout affects just the
 * arrangement of the summary and the latest sales, through follow(). Both follow() and show() use
 * the slots, so these must exist before the first call.
 */
#include "features/reports/presentation/sales_report_page.h"

#include "features/navigation/presentation/screen_registry.h"
#include "features/reports/presentation/report_parts.h"
#include "kit/chart/grouped_bar_chart.h"
#include "kit/layout/layout_clearing.h"
#include "kit/nav/filter_bar.h"
#include "kit/page/framed_box.h"
#include "kit/page/layout_watch_p.h"
#include "kit/page/page_body.h"
#include "kit/page/page_button.h"
#include "kit/page/page_card.h"
#include "kit/page/page_empty.h"
#include "kit/page/page_fab.h"
#include "kit/page/page_hero.h"
#include "kit/page/page_tabs.h"
#include "kit/page/stat_grid.h"
#include "kit/text/text_block.h"
#include "kit/theme/app_text.h"
#include "kit/theme/colour_roles.h"
#include "kit/theme/display_scale.h"

#include <QBoxLayout>

namespace velora {

namespace {

// Serves both as the button's text and as the key in nameHeroButtons. The two must be equal, or
// the button gets no object name.
const QString kSalesExportLabel = QStringLiteral("تصدير");

// A thin line between two rows. At a small display scale dpi(1) could round to 0 and the line
// would vanish, so it is held to at least one pixel.
QWidget* salesRule() {
    auto* rule = new FramedBox(Roles::surface.soft, Roles::none(), 0);
    rule->setFixedHeight(std::max(1, dpi(1)));
    return rule;
}

}  // namespace

// The page keeps a reference to the container for the export button, so the container must outlive
// the page.
SalesReportPage::SalesReportPage(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), m_container(container) {
    setObjectName(QStringLiteral("salesReportPage"));
    m_holder = new SalesReportViewHolder(container, this);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_body = new PageBody;
    outer->addWidget(m_body);

    PageButtonOptions exportButton;
    exportButton.label = kSalesExportLabel;
    exportButton.icon = PosIcon::download;
    exportButton.kind = Tone::plain;
    exportButton.phone = PagePhoneButton::icon;
    exportButton.onTap = [this] {
        showReportExportModal(this, m_container, ReportKind::sales,
                              QStringLiteral("تصدير تقرير المبيعات"));
    };
    auto* hero = new PageHero(QStringLiteral("تقرير المبيعات"), PosIcon::sell, {exportButton});
    hero->setObjectName(QStringLiteral("salesReportHero"));
    nameHeroButtons(hero, {{kSalesExportLabel, QStringLiteral("salesReportExport")}});
    m_body->addSection(hero);

    // Sections are added in reading order. This empty slot holds the place between the header and
    // the filters until show() fills it.
    m_stats = reportSlot(m_body);

    // The values are numbers of days, and the chosen one reaches the holder unchanged. The
    // starting 14 here, like the starting metric and grain below, holds only until the show() at
    // the end of the constructor sets the tabs from the holder's state.
    m_window = new PageTabs(
        14,
        {{7, QStringLiteral("7 أيام")},
         {14, QStringLiteral("14 يوم")},
         {90, QStringLiteral("كل الفترة")}},
        [this](const QVariant& v) { m_holder->setWindow(v.toInt()); }, Tone::plain);
    m_window->setObjectName(QStringLiteral("salesReportWindow"));
    // Tab values travel as QVariant, so the enum goes in as an int and is cast back in the
    // callback. The same holds for the grain tabs.
    m_metric = new PageTabs(
        static_cast<int>(SalesMetric::revenue),
        {{static_cast<int>(SalesMetric::revenue), QStringLiteral("إيراد")},
         {static_cast<int>(SalesMetric::invoices), QStringLiteral("فواتير")},
         {static_cast<int>(SalesMetric::units), QStringLiteral("وحدات")}},
        [this](const QVariant& v) { m_holder->setMetric(static_cast<SalesMetric>(v.toInt())); },
        Tone::plain);
    m_metric->setObjectName(QStringLiteral("salesReportMetric"));
    m_grain = new PageTabs(
        static_cast<int>(SalesGrain::day),
        {{static_cast<int>(SalesGrain::day), QStringLiteral("يومي")},
         {static_cast<int>(SalesGrain::week), QStringLiteral("أسبوعي")}},
        [this](const QVariant& v) { m_holder->setGrain(static_cast<SalesGrain>(v.toInt())); },
        Tone::plain);
    m_grain->setObjectName(QStringLiteral("salesReportGrain"));
    auto* filters = new FilterBar({m_window, m_metric, m_grain});
    filters->setObjectName(QStringLiteral("salesReportFilters"));
    m_body->addSection(filters);

    m_chart = reportSlot(m_body);
    // The gap above the chart belongs to the slot, so it survives each rebuild of the card.
    m_chart->setContentsMargins(0, dpi(12), 0, 0);

    auto* pair = new QWidget;
    m_pair = new QBoxLayout(QBoxLayout::TopToBottom, pair);
    m_pair->setContentsMargins(0, dpi(16), 0, 0);
    m_pair->setSpacing(dpi(16));
    m_summary = new QVBoxLayout;
    m_summary->setContentsMargins(0, 0, 0, 0);
    m_recent = new QVBoxLayout;
    m_recent->setContentsMargins(0, 0, 0, 0);
    // Equal stretch gives the two cards the same width when they stand side by side.
    m_pair->addLayout(m_summary, 1);
    m_pair->addLayout(m_recent, 1);
    m_body->addSection(pair);

    // Made after m_pair, m_summary and m_recent, because follow() changes all three.
    m_watch = new LayoutWatch(this, [this](const PosLayout& layout) { follow(layout); });
    // The handler takes nothing from the signal and reads the holder's current state instead.
    connect(m_holder, &StateHolderBase::changed, this, [this] { show(m_holder->state()); });
    // Both are called once by hand, so the page is arranged and filled without waiting for a first
    // change.
    follow(m_watch->layout());
    show(m_holder->state());
}

void SalesReportPage::follow(const PosLayout& layout) {
    // Above 1180 the summary and the latest sales stand side by side, in
    // reading order, aligned at the top.
    const bool side = layout.isDesktop();
    // m_sideBySide starts empty, and an empty optional equals neither true nor false. The first
    // call therefore always sets the direction, even for the stacked layout.
    if (m_sideBySide == side)
        return;
    m_sideBySide = side;
    m_pair->setDirection(side ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    // In a row the shorter card would otherwise be given the height of the taller one. Stacked,
    // the alignment is cleared again.
    m_summary->setAlignment(side ? Qt::AlignTop : Qt::Alignment());
    m_recent->setAlignment(side ? Qt::AlignTop : Qt::Alignment());
}

void SalesReportPage::show(const SalesReportView& view) {
    // The old view is copied before m_shown is overwritten, since the comparisons below need both.
    // On the first call it is empty and every part is built.
    const std::optional<SalesReportView> before = m_shown;
    m_shown = view;
    if (!before || before->stats != view.stats) {
        clearLayout(m_stats);
        m_stats->addWidget(reportStatGrid(view.stats, QStringLiteral("salesReport")));
    }
    m_window->setValue(view.window);
    m_metric->setValue(static_cast<int>(view.metric));
    m_grain->setValue(static_cast<int>(view.grain));
    // The badge, the comparison and the peak line sit inside the chart card, so a change in one of
    // them rebuilds the card even when the bars are the same.
    if (!before || before->chartTitle != view.chartTitle || before->buckets != view.buckets ||
        before->delta != view.delta || before->comparison != view.comparison ||
        before->peak != view.peak || before->chartEmpty != view.chartEmpty)
        showChart(view);
    if (!before || before->summary != view.summary)
        showSummary(view);
    // The failure is compared on its own because the list can stay empty while the reason for it
    // changes, and with it the message on the card.
    if (!before || before->recent != view.recent || before->recentFailure != view.recentFailure)
        showRecent(view);
}

// Builds a new card in the slot on each call; nothing from the previous chart is reused.
void SalesReportPage::showChart(const SalesReportView& view) {
    clearLayout(m_chart);
    PageCardOptions options;
    options.title = view.chartTitle;
    options.icon = PosIcon::flow;
    // Without a delta the card simply has no badge, rather than one that reads zero.
    if (view.delta) {
        options.trailing = reportDeltaBadge(view.delta->up, view.delta->text);
        options.trailing->setObjectName(QStringLiteral("salesReportDelta"));
    }
    auto* card = new PageCard(options);
    card->setObjectName(QStringLiteral("salesReportChart"));

    auto* inner = new QWidget;
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(dpMargins(16, 4, 16, 16));
    column->setSpacing(dpi(10));
    GroupedBarChart::Data data;
    // Each bucket carries one value, to match the single series set below. A second series would
    // need a second value in every bucket.
    for (const SalesBucket& b : view.buckets)
        data.buckets.append(ChartBucket{b.label, {b.value}, std::nullopt, std::nullopt});
    data.series = {ChartSeries{view.seriesName, Roles::accent.base}};
    data.emptyText = view.chartEmpty;
    data.height = 170;
    data.minGroupWidth = 34;
    data.barWidth = 26;
    auto* chart = new GroupedBarChart(data);
    chart->setObjectName(QStringLiteral("salesReportBars"));
    column->addWidget(chart);
    // With no buckets there is nothing to compare and no peak, so this line is left out. The chart
    // itself is added either way, with its empty text.
    if (!view.buckets.isEmpty()) {
        auto* line = new QHBoxLayout;
        line->setSpacing(dpi(12));
        auto* comparison = reportText(view.comparison,
                                      AppText::sans(12).withWeight(600).withColor(Roles::ink.soft),
                                      QStringLiteral("salesReportComparison"));
        // The comparison takes the spare width and may wrap, while the peak keeps to one line at
        // its own width.
        line->addWidget(comparison, 1);
        auto* peak =
            reportText(view.peak, AppText::sans(12).withWeight(700).withColor(Roles::ink.strong),
                       QStringLiteral("salesReportPeak"));
        peak->setSingleLine(true);
        line->addWidget(peak, 0);
        column->addLayout(line);
    }
    card->addChild(inner);
    m_chart->addWidget(card);
}

void SalesReportPage::showSummary(const SalesReportView& view) {
    clearLayout(m_summary);
    PageCardOptions options;
    options.title = QStringLiteral("ملخص الفترة");
    options.icon = PosIcon::star;
    auto* card = new PageCard(options);
    card->setObjectName(QStringLiteral("salesReportSummary"));
    auto* inner = new QWidget;
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(dpMargins(16, 0, 16, 8));
    column->setSpacing(0);
    for (int i = 0; i < view.summary.size(); ++i) {
        const SalesSummaryRow& r = view.summary[i];
        // A rule goes before each row but the first, so four rows get three rules and none touches
        // the card's edge.
        if (i > 0)
            column->addWidget(salesRule());
        auto* row = new QHBoxLayout;
        row->setContentsMargins(0, dpi(10), 0, dpi(10));
        row->setSpacing(dpi(12));
        row->addWidget(
            reportText(r.label, AppText::sans(13).withWeight(600).withColor(Roles::ink.strong)), 0);
        auto* value = reportFigure(r.value, 13, reportInk(r.tone),
                                   QStringLiteral("salesReportSummaryValue"), 700);
        // Left to right, so the row's end is the text's start.
        value->setAlign(TextBlock::Align::start);
        // The values all share one object name; this property tells which row a value belongs to.
        value->setProperty("summaryLabel", r.label);
        row->addWidget(value, 1);
        column->addLayout(row);
    }
    card->addChild(inner);
    m_summary->addWidget(card);
}

// Fills the slot with either a message or the rows. The card and its title are there in both
// cases.
void SalesReportPage::showRecent(const SalesReportView& view) {
    clearLayout(m_recent);
    PageCardOptions options;
    options.title = QStringLiteral("أحدث الفواتير");
    options.icon = PosIcon::receipt;
    auto* card = new PageCard(options);
    card->setObjectName(QStringLiteral("salesReportRecent"));
    // The failure text is used only when there are no rows. Rows that are present are shown
    // whatever recentFailure holds.
    if (view.recent.isEmpty()) {
        auto* empty = view.recentFailure
                          ? new PageEmpty(PosIcon::alert, *view.recentFailure)
                          : new PageEmpty(PosIcon::receipt, QStringLiteral("لا توجد فواتير"),
                                          QStringLiteral("ستظهر آخر الفواتير المرحّلة هنا"));
        empty->setObjectName(QStringLiteral("salesReportRecentEmpty"));
        card->addChild(empty);
        m_recent->addWidget(card);
        return;
    }
    auto* inner = new QWidget;
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(dpMargins(16, 0, 16, 8));
    column->setSpacing(0);
    for (int i = 0; i < view.recent.size(); ++i) {
        const RecentSaleRow& r = view.recent[i];
        if (i > 0)
            column->addWidget(salesRule());
        auto* row = new QHBoxLayout;
        row->setContentsMargins(0, dpi(10), 0, dpi(10));
        row->setSpacing(dpi(12));
        auto* texts = new QVBoxLayout;
        texts->setSpacing(dpi(2));
        auto* party =
            reportText(r.party, AppText::sans(13.5).withWeight(700).withColor(Roles::ink.base),
                       QStringLiteral("salesReportRecentParty"));
        // A long name has to fit the width left by the total, so each sale keeps the same height.
        party->setSingleLine(true);
        texts->addWidget(party);
        auto* line = reportFigure(r.line, 11.5, Roles::ink.soft,
                                  QStringLiteral("salesReportRecentLine"), 600);
        // The figure runs left to right, so its end is the right edge. On a right-to-left page
        // that puts it under the start of the party's name.
        line->setAlign(TextBlock::Align::end);
        texts->addWidget(line);
        row->addLayout(texts, 1);
        // No stretch here and a stretch of 1 on the texts: the total keeps its full width and the
        // texts give way.
        row->addWidget(
            reportFigure(r.total, 14, Roles::ok.base, QStringLiteral("salesReportRecentTotal")), 0,
            Qt::AlignVCenter);
        column->addLayout(row);
    }
    card->addChild(inner);
    m_recent->addWidget(card);
}

}  // namespace velora
