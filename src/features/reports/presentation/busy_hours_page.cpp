/*
 * Builds the busy hours page once and then refreshes it from the views its holder publishes. The
 * tabs and the map only call the holder; its changed signal leads back to show, which compares the
 * new view with the one kept in m_shown and rebuilds the parts that differ. A change between phone
 * and wide layout comes in through follow, which turns the map and rebuilds the figures and bars
 * from the same kept view. The state card, figures, banner and bars live in slots that are cleared
 * and filled again, while the map widget stays the same throughout.
 */
#include "features/reports/presentation/busy_hours_page.h"

#include "features/reports/presentation/busy_heat_map.h"
#include "features/reports/presentation/report_parts.h"
#include "kit/controls/loading_pane.h"
#include "kit/icon/ic.h"
#include "kit/layout/layout_clearing.h"
#include "kit/layout/paint_direction.h"
#include "kit/nav/filter_bar.h"
#include "kit/page/framed_box.h"
#include "kit/page/layout_watch_p.h"
#include "kit/page/page_body.h"
#include "kit/page/page_card.h"
#include "kit/page/page_empty.h"
#include "kit/page/page_fab.h"
#include "kit/page/page_hero.h"
#include "kit/page/page_tabs.h"
#include "kit/text/shaped_text.h"
#include "kit/text/text_block.h"
#include "kit/theme/app_text.h"
#include "kit/theme/colour_roles.h"
#include "kit/theme/display_scale.h"
#include "kit/theme/rounded_box.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QPainter>

#include <cmath>

namespace velora {

namespace {

// One bar card's bars: a label, the bar and its figure on each line; the
// largest bars in the warm accent, the others in the brand colour.
class BusyBarList : public QWidget {
public:
    // The height is set here once from the number of bars, for example 7 * 24 = 168 at a scale of
    // one, so other bars need a new widget.
    explicit BusyBarList(QList<BusyBar> bars) : m_bars(std::move(bars)) {
        setObjectName(QStringLiteral("busyBars"));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFixedHeight(static_cast<int>(std::ceil(m_bars.size() * dp(kLine))));
    }
    const QList<BusyBar>& bars() const { return m_bars; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const PaintDirection dir(this);
        ShapedTextOptions options;
        options.singleLine = true;
        options.direction = layoutDirection();
        // The label and figure columns have fixed widths, so the bars start and end at the same
        // place on each line.
        const qreal labelWidth = dp(72);
        const qreal figureWidth = dp(52);
        for (int i = 0; i < m_bars.size(); ++i) {
            const BusyBar& bar = m_bars[i];
            const QRectF line(0, i * dp(kLine), width(), dp(kLine));
            const QRectF label = dir.atStart(line, labelWidth);
            options.width = labelWidth;
            ShapedText::shape(bar.label,
                              AppText::sans(11.5).withWeight(600).withColor(Roles::ink.strong),
                              options)
                .draw(p, label,
                      (dir.rtl() ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute |
                          Qt::AlignVCenter);
            const QRectF figure = dir.atEnd(line, figureWidth);
            // Figures are shaped left to right whatever the page's direction, so they need options
            // of their own.
            ShapedTextOptions figureOptions;
            figureOptions.direction = Qt::LeftToRight;
            ShapedText::shape(bar.figure,
                              AppText::mono(11.5).withWeight(800).withColor(Roles::ink.base),
                              figureOptions)
                .draw(p, figure, Qt::AlignCenter);
            QRectF track = dir.afterStart(line, labelWidth + dp(8));
            track = dir.atStart(track, std::max(0.0, track.width() - figureWidth - dp(8)));
            const qreal h = dp(10);
            track = QRectF(track.left(), line.center().y() - h / 2, track.width(), h);
            paintRoundedBox(p, track, h / 2, Roles::surface.soft);
            // A zero bar shows only its track. A tiny one is widened to the bar's height, as
            // anything narrower has no room for two round ends: 0.01 of 260 is 2.6, drawn as 10.
            if (bar.length > 0)
                paintRoundedBox(p, dir.atStart(track, std::max(h, track.width() * bar.length)),
                                h / 2, bar.largest ? Roles::warn.base : Roles::accent.base);
        }
    }

private:
    // Unscaled line height, used for both the widget's height and the place of each line, which
    // must agree.
    static constexpr qreal kLine = 24;
    QList<BusyBar> m_bars;
};

QWidget* busyLegend() {
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("busyLegend"));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(dpi(6));
    const TextStyle style = AppText::sans(11.5).withWeight(600).withColor(Roles::ink.soft);
    line->addWidget(reportText(QStringLiteral("هادئ"), style));
    // The swatches use the same heat scale as the map's cells, in quarter steps from the quiet end
    // to the busy end.
    for (const double t : {0.0, 0.25, 0.5, 0.75, 1.0}) {
        auto* swatch = new FramedBox(Roles::heat(t), Roles::none(), 4);
        swatch->setFixedSize(dpSize(18, 12));
        line->addWidget(swatch, 0, Qt::AlignVCenter);
    }
    line->addWidget(reportText(QStringLiteral("مزدحم"), style));
    line->addSpacing(dpi(16));
    auto* dot = new FramedBox(Roles::danger.base, Roles::none(), 4);
    dot->setFixedSize(dpSize(8, 8));
    line->addWidget(dot, 0, Qt::AlignVCenter);
    // The figure in this caption is fixed text, while the dots come from the view's cells, so a
    // change to the one must be matched in the other.
    line->addWidget(reportText(QStringLiteral("أكثر من 14 فاتورة لكل موظف"), style));
    line->addStretch(1);
    return row;
}

// An untitled card for the state slot; the caller adds the contents, and the name tells the
// loading card from the empty one.
PageCard* busyStateCard(const QString& name) {
    PageCardOptions options;
    auto* card = new PageCard(options);
    card->setObjectName(name);
    return card;
}

}  // namespace

BusyHoursPage::BusyHoursPage(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), m_container(container) {
    setObjectName(QStringLiteral("busyHoursPage"));
    // Made before the tabs and the map, whose callbacks use it, and owned by the page.
    m_holder = new BusyHoursViewHolder(container, this);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* body = new PageBody;
    outer->addWidget(body);
    auto* hero = new PageHero(QStringLiteral("أوقات الذروة"), PosIcon::clock);
    hero->setObjectName(QStringLiteral("busyHoursHero"));
    body->addSection(hero);

    // The callback only passes the choice on; show sets the tab again from the metric of the view
    // that comes back.
    m_metric = new PageTabs(
        static_cast<int>(BusyMetric::bills),
        {{static_cast<int>(BusyMetric::bills), QStringLiteral("عدد الفواتير")},
         {static_cast<int>(BusyMetric::revenue), QStringLiteral("الإيراد")}},
        [this](const QVariant& v) { m_holder->setMetric(static_cast<BusyMetric>(v.toInt())); },
        Tone::accent);
    m_metric->setObjectName(QStringLiteral("busyHoursMetric"));
    auto* filters = new FilterBar({m_metric});
    filters->setObjectName(QStringLiteral("busyHoursFilters"));
    body->addSection(filters);

    m_state = reportSlot(body);
    m_state->setContentsMargins(0, dpi(12), 0, 0);

    // The map card and the bars, kept while the value holds a picture.
    m_content = new QWidget;
    auto* content = new QVBoxLayout(m_content);
    content->setContentsMargins(0, dpi(12), 0, 0);
    content->setSpacing(dpi(16));
    m_map = new BusyHeatMap([this](BusySpot spot) { m_holder->select(spot); });
    PageCardOptions mapOptions;
    // Stands until the first map view with a different title, when show puts a new card in place
    // of this one.
    mapOptions.title = QStringLiteral("متوسط آخر 8 أسابيع");
    mapOptions.icon = PosIcon::calendar;
    auto* mapCard = new PageCard(mapOptions);
    mapCard->setObjectName(QStringLiteral("busyHoursMapCard"));
    m_mapCard = mapCard;
    // The map, legend, figures and banner share this one inner widget, so that show can move them
    // to another card in one go.
    auto* mapInner = new QWidget;
    auto* mapColumn = new QVBoxLayout(mapInner);
    mapColumn->setContentsMargins(dpMargins(16, 4, 16, 16));
    mapColumn->setSpacing(dpi(12));
    mapColumn->addWidget(m_map);
    mapColumn->addWidget(busyLegend());
    m_detail = new QVBoxLayout;
    m_detail->setContentsMargins(0, 0, 0, 0);
    mapColumn->addLayout(m_detail);
    m_banner = new QVBoxLayout;
    m_banner->setContentsMargins(0, 0, 0, 0);
    mapColumn->addLayout(m_banner);
    mapCard->addChild(mapInner);
    content->addWidget(mapCard);
    m_bars = new QVBoxLayout;
    m_bars->setContentsMargins(0, 0, 0, 0);
    content->addLayout(m_bars);
    body->addSection(m_content);

    // Set up after the map and the slots, because follow works on them.
    m_watch = new LayoutWatch(this, [this](const PosLayout& layout) { follow(layout); });
    connect(m_holder, &StateHolderBase::changed, this, [this] { show(m_holder->state()); });
    m_layout = m_watch->layout();
    // follow comes before show: with no view kept yet it only records the layout and turns the
    // map, and show then builds the figures and bars once, already in the right arrangement.
    follow(m_layout);
    show(m_holder->state());
}

void BusyHoursPage::follow(const PosLayout& layout) {
    // Kept up to date even when the rest is skipped, as showDetail and showBars read it.
    m_layout = layout;
    const bool phone = layout.isPhone();
    // m_phone is empty until the first call, so it equals neither value and that call always goes
    // through.
    if (m_phone == phone)
        return;
    m_phone = phone;
    m_map->setPhone(phone);
    // The number of figures in a row and the direction of the bar cards are fixed when they are
    // built, so both are built again. Before the first view there is nothing to rebuild.
    if (m_shown) {
        showDetail(*m_shown);
        showBars(*m_shown);
    }
}

void BusyHoursPage::show(const BusyHoursView& view) {
    // Copied before m_shown is overwritten, since each check below compares old with new.
    const std::optional<BusyHoursView> before = m_shown;
    m_shown = view;
    m_metric->setValue(static_cast<int>(view.metric));
    // The state card is made again only when the stage changes, so repeated loading views leave
    // the same loading pane in place.
    if (!before || before->stage != view.stage) {
        clearLayout(m_state);
        if (view.stage == BusyHoursView::Stage::loading) {
            PageCard* card = busyStateCard(QStringLiteral("busyHoursLoading"));
            card->addChild(new LoadingPane);
            m_state->addWidget(card);
        } else if (view.stage != BusyHoursView::Stage::map) {
            PageCard* card = busyStateCard(QStringLiteral("busyHoursEmpty"));
            // Stages other than loading and map end here: empty says there are no sales yet, and
            // what remains reports that the sales could not be read.
            card->addChild(
                view.stage == BusyHoursView::Stage::empty
                    ? new PageEmpty(PosIcon::clock, QStringLiteral("لا توجد مبيعات بعد"),
                                    QStringLiteral("تظهر أوقات الذروة بعد تسجيل "
                                                   "مبيعات في آخر ٨ أسابيع"))
                    : new PageEmpty(PosIcon::alert, QStringLiteral("تعذّرت قراءة المبيعات")));
            m_state->addWidget(card);
        }
        // The content is hidden rather than deleted, so the map and its cursor outlast a spell of
        // loading.
        m_content->setVisible(view.stage == BusyHoursView::Stage::map);
    }
    if (view.stage != BusyHoursView::Stage::map)
        return;
    if (auto* bar = m_mapCard->findChild<PageCardTitleBar*>()) {
        if (bar->shownTitle() != view.title) {
            // The title is the card's own: make the card again around the map.
            PageCardOptions options;
            options.title = view.title;
            options.icon = PosIcon::calendar;
            auto* card = new PageCard(options);
            card->setObjectName(QStringLiteral("busyHoursMapCard"));
            // This is the inner widget made in the constructor. It must move to the new card
            // before the old one is deleted, or the map would be deleted with its former parent.
            QWidget* inner = m_map->parentWidget();
            card->addChild(inner);
            auto* content = static_cast<QVBoxLayout*>(m_content->layout());
            // replaceWidget hands back the old layout item, which the caller must delete; that
            // does not delete the old card, so it is disposed of separately.
            delete content->replaceWidget(m_mapCard, card);
            m_mapCard->deleteLater();
            m_mapCard = card;
        }
    }
    // The map takes each view, as its cells or shown cell may differ even when the figures and
    // bars do not.
    m_map->setView(view);
    // Figures and banner are compared together because showDetail clears and refills both slots.
    if (!before || before->detail != view.detail || before->banner != view.banner)
        showDetail(view);
    // Choosing another hour leaves the bar cards standing as long as their bars are equal.
    if (!before || before->hourBars != view.hourBars || before->dayBars != view.dayBars)
        showBars(view);
}

void BusyHoursPage::showDetail(const BusyHoursView& view) {
    clearLayout(m_detail);
    clearLayout(m_banner);
    // One widget holds the figures, so that clearing the slot takes them all.
    auto* figures = new QWidget;
    figures->setObjectName(QStringLiteral("busyHoursDetail"));
    auto* grid = new QGridLayout(figures);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(dpi(12));
    grid->setVerticalSpacing(dpi(12));
    const int perRow = m_layout.isPhone() ? 2 : 4;
    for (int i = 0; i < view.detail.size(); ++i) {
        const BusyFigure& f = view.detail[i];
        auto* box = new FramedBox(Roles::surface.soft, Roles::none(), 12);
        box->setObjectName(QStringLiteral("busyDetail%1").arg(i));
        auto* column = new QVBoxLayout(box);
        column->setContentsMargins(dpMargins(12, 10, 12, 10));
        column->setSpacing(dpi(4));
        column->addWidget(
            reportText(f.label, AppText::sans(11.5).withWeight(600).withColor(Roles::ink.soft)));
        // A figure without a unit gets no trailing space.
        auto* value = reportText(f.unit.isEmpty() ? f.value : f.value + QLatin1Char(' ') + f.unit,
                                 AppText::sans(14).withWeight(800).withColor(Roles::ink.base),
                                 QStringLiteral("busyDetailValue"));
        // The value texts share one object name, so the label is attached to tell them apart.
        value->setProperty("figure", f.label);
        column->addWidget(value);
        // Fills row by row: figure 5 goes to row 1, column 1 with four in a row, and to row 2,
        // column 1 with two.
        grid->addWidget(box, i / perRow, i % perRow);
    }
    // Columns without a figure get the same stretch, so three figures in a row of four stay a
    // quarter wide each.
    for (int c = 0; c < perRow; ++c)
        grid->setColumnStretch(c, 1);
    m_detail->addWidget(figures);
    if (view.banner) {
        auto* banner = new FramedBox(Roles::danger.soft, Roles::none(), 12);
        banner->setObjectName(QStringLiteral("busyHoursBanner"));
        auto* row = new QHBoxLayout(banner);
        row->setContentsMargins(dpMargins(14, 10, 14, 10));
        row->setSpacing(dpi(8));
        row->addWidget(new Ic(PosIcon::users, 18, Roles::danger.base), 0, Qt::AlignVCenter);
        row->addWidget(reportText(*view.banner,
                                  AppText::sans(13).withWeight(800).withColor(Roles::danger.strong),
                                  QStringLiteral("busyHoursBannerText")),
                       1);
        m_banner->addWidget(banner);
    }
}

void BusyHoursPage::showBars(const BusyHoursView& view) {
    clearLayout(m_bars);
    // Both cards sit in one widget, so clearing the slot removes them together.
    auto* both = new QWidget;
    auto* pair = new QBoxLayout(
        m_layout.isPhone() ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight, both);
    pair->setContentsMargins(0, 0, 0, 0);
    pair->setSpacing(dpi(16));
    // The table points at the view's lists, which is enough as it is used up within this call;
    // each bar widget then takes its own copy.
    const struct {
        QString title;
        PosIcon icon;
        const QList<BusyBar>* bars;
        QString name;
    } cards[] = {{QStringLiteral("متوسط اليوم حسب الساعة"), PosIcon::clock, &view.hourBars,
                  QStringLiteral("busyHoursByHour")},
                 {QStringLiteral("حسب يوم الأسبوع"), PosIcon::calendar, &view.dayBars,
                  QStringLiteral("busyHoursByDay")}};
    for (const auto& c : cards) {
        PageCardOptions options;
        options.title = c.title;
        options.icon = c.icon;
        auto* card = new PageCard(options);
        card->setObjectName(c.name);
        auto* inner = new QWidget;
        auto* column = new QVBoxLayout(inner);
        column->setContentsMargins(dpMargins(16, 4, 16, 16));
        column->addWidget(new BusyBarList(*c.bars));
        column->addStretch(1);
        card->addChild(inner);
        // Side by side, the cards share the width equally, and top alignment lets the one with
        // fewer bars stay shorter.
        pair->addWidget(card, 1, Qt::AlignTop);
    }
    m_bars->addWidget(both);
}

}  // namespace velora
