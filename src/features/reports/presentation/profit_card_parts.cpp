/*
 * Builds the profit cards as widget trees from data prepared elsewhere: the split of revenue,
 * profit by margin band, its concentration in products, and the products that call for a decision.
 * Each card function gets a frame from profitCardsCard and a padded column from profitCardsBody,
 * then fills that column from top to bottom. Charts take amounts as numbers while the figures
 * beside them take formatted text, so both must come from the same data. Nothing is kept between
 * calls: new data means building the card again.
 */
#include "features/reports/presentation/profit_card_parts.h"

#include "features/reports/presentation/report_parts.h"
#include "kit/catalogue/product_name.h"
#include "kit/chart/pareto_chart.h"
#include "kit/chart/split_bar.h"
#include "kit/page/framed_box.h"
#include "kit/page/page_card.h"
#include "kit/text/text_block.h"
#include "kit/theme/app_text.h"
#include "kit/theme/colour_roles.h"
#include "kit/theme/display_scale.h"

#include <QBoxLayout>

namespace velora {

namespace {

// A thin divider. Only its thickness is fixed, so the layout stretches it along the other
// direction: upright between columns, flat between rows.
QWidget* profitCardsRule(bool upright = false) {
    auto* rule = new FramedBox(Roles::surface.soft, Roles::none(), 0);
    // At least one pixel, so a small display scale cannot make the line vanish.
    if (upright)
        rule->setFixedWidth(std::max(1, dpi(1)));
    else
        rule->setFixedHeight(std::max(1, dpi(1)));
    return rule;
}

// The side is given unscaled and is scaled here; callers must not scale it first.
QWidget* profitCardsSwatch(const QColor& colour, qreal side, qreal radius) {
    auto* swatch = new FramedBox(colour, Roles::none(), radius);
    swatch->setFixedSize(dpSize(side, side));
    return swatch;
}

PageCard* profitCardsCard(const QString& title, PosIcon icon, const QString& header,
                          const QString& name) {
    PageCardOptions options;
    options.title = title;
    options.icon = icon;
    // Without a header the card gets no trailing text at all. With one, its object name is built
    // from the card's, as in profitsBands and profitsBandsHeader.
    if (!header.isEmpty()) {
        auto* text =
            reportText(header, AppText::sans(11.5).withWeight(600).withColor(Roles::ink.soft),
                       name + QStringLiteral("Header"));
        text->setSingleLine(true);
        options.trailing = text;
    }
    auto* card = new PageCard(options);
    card->setObjectName(name);
    return card;
}

// Gives the card an inner widget and returns that widget's layout, so whatever is added to the
// column becomes a child of inner. The inner widget itself is handed back through the reference.
QVBoxLayout* profitCardsBody(PageCard* card, QWidget*& inner) {
    inner = new QWidget;
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(dpMargins(16, 4, 16, 16));
    column->setSpacing(dpi(12));
    card->addChild(inner);
    return column;
}

// One decisions column: the coloured head, then its products.
QWidget* profitCardsDecisionColumn(const QString& title, const QString& hint,
                                   const ColourRole& role, const QList<DecisionRow>& rows,
                                   const QString& name) {
    auto* box = new QWidget;
    box->setObjectName(name);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // One role colours the whole column: its soft shade is the ground of the head, its strong
    // shade the head's text and the margin figures below.
    auto* head = new FramedBox(role.soft, Roles::none(), 10);
    auto* headColumn = new QVBoxLayout(head);
    headColumn->setContentsMargins(dpMargins(12, 8, 12, 8));
    headColumn->setSpacing(dpi(2));
    headColumn->addWidget(
        reportText(title, AppText::sans(13).withWeight(800).withColor(role.strong)));
    headColumn->addWidget(
        reportText(hint, AppText::sans(11.5).withWeight(600).withColor(role.strong)));
    column->addWidget(head);
    // An empty list shows a line of text in place of the rows, so the head never stands over a
    // blank space.
    if (rows.isEmpty()) {
        auto* none =
            reportText(QStringLiteral("لا توجد مواد في هذه الحالة"),
                       AppText::sans(12).withColor(Roles::ink.soft), name + QStringLiteral("None"));
        none->setContentsMargins(0, dpi(12), 0, dpi(4));
        column->addWidget(none);
    }
    for (int i = 0; i < rows.size(); ++i) {
        const DecisionRow& r = rows[i];
        // The rule goes between rows only: three products get two rules.
        if (i > 0)
            column->addWidget(profitCardsRule());
        // Each product is a layout of its own, so nothing lines the rows up but the fixed widths
        // of the last three cells. At a scale of one they take 46 + 62 + 74 = 182, plus three gaps
        // of 6, which leaves the name the row's width less 200.
        auto* line = new QHBoxLayout;
        line->setContentsMargins(0, dpi(8), 0, dpi(8));
        line->setSpacing(dpi(6));
        auto* product =
            new ProductName(r.name, AppText::sans(13).withWeight(700).withColor(Roles::ink.base));
        product->setObjectName(name + QStringLiteral("Product"));
        line->addWidget(product, 1);
        auto* margin = reportFigure(r.margin, 12, role.strong);
        margin->setAlign(TextBlock::Align::center);
        margin->setFixedWidth(dpi(46));
        line->addWidget(margin);
        auto* sold =
            reportText(r.sold, AppText::sans(11.5).withWeight(600).withColor(Roles::ink.soft));
        sold->setSingleLine(true);
        sold->setAlign(TextBlock::Align::center);
        sold->setFixedWidth(dpi(62));
        line->addWidget(sold);
        auto* profit = reportFigure(r.profit, 12.5, Roles::ink.base);
        profit->setAlign(TextBlock::Align::start);  // left to right: the row's end
        profit->setFixedWidth(dpi(74));
        line->addWidget(profit);
        column->addLayout(line);
    }
    // Takes up the spare height, so the shorter of two neighbouring lists stays at the top.
    column->addStretch(1);
    return box;
}

}  // namespace

// The strong colour of a margin tier, shared by the band bar and the swatches beside its rows. An
// unknown margin falls through to a neutral ink, so it is not mistaken for a low one. The switch
// has no default, which lets a compiler warn when a tier is added but not handled.
QColor tierInk(MarginTier tier) {
    switch (tier) {
        case MarginTier::high:
            return Roles::ok.strong;
        case MarginTier::mid:
            return Roles::accent.base;
        case MarginTier::low:
            return Roles::warn.strong;
        case MarginTier::unknown:
            break;
    }
    return Roles::ink.soft;
}

// The pale ground that matches tierInk: each tier takes the soft shade of the same role, and an
// unknown margin the neutral surface. The two switches must be changed together.
QColor tierGround(MarginTier tier) {
    switch (tier) {
        case MarginTier::high:
            return Roles::ok.soft;
        case MarginTier::mid:
            return Roles::accent.soft;
        case MarginTier::low:
            return Roles::warn.soft;
        case MarginTier::unknown:
            break;
    }
    return Roles::surface.soft;
}

QWidget* compositionCard(const CompositionCard& c) {
    PageCard* card = profitCardsCard(QStringLiteral("تركيب الإيراد"), PosIcon::sell, {},
                                     QStringLiteral("profitsComposition"));
    QWidget* inner = nullptr;
    QVBoxLayout* column = profitCardsBody(card, inner);
    auto* line = new QHBoxLayout;
    // The label takes the spare width, which pushes the revenue figure to the end of the line.
    line->addWidget(reportText(QStringLiteral("إيراد المواد المبيعة"),
                               AppText::sans(12.5).withWeight(600).withColor(Roles::ink.strong)),
                    1);
    line->addWidget(
        reportFigure(c.revenue, 20, Roles::ink.base, QStringLiteral("profitsCompositionRevenue")));
    column->addLayout(line);
    SplitBar::Data data;
    // Cost comes first, then profit. The legend below repeats this order and these two colours by
    // hand, so a change here has to be made there as well.
    data.segments = {BarSegment{c.cost, Roles::costShare, 14},
                     BarSegment{c.profit, Roles::ok.strong, 12}};
    data.height = 34;
    data.radius = 10;
    data.decimals = 0;
    auto* bar = new SplitBar(data);
    bar->setObjectName(QStringLiteral("profitsCompositionBar"));
    column->addWidget(bar);
    auto* legend = new QHBoxLayout;
    legend->setSpacing(dpi(16));
    // Pairs each colour with its name and formatted amount; the texts are shown as they arrive and
    // are not worked out from the bar's numbers.
    const struct {
        QColor colour;
        QString name;
        QString amount;
    } entries[] = {{Roles::costShare, QStringLiteral("كلفة المبيعات"), c.costText},
                   {Roles::ok.strong, QStringLiteral("الربح"), c.profitText}};
    for (const auto& e : entries) {
        auto* entry = new QHBoxLayout;
        entry->setSpacing(dpi(6));
        entry->addWidget(profitCardsSwatch(e.colour, 10, 3), 0, Qt::AlignVCenter);
        entry->addWidget(
            reportText(e.name, AppText::sans(12).withWeight(600).withColor(Roles::ink.strong)));
        entry->addWidget(reportFigure(e.amount, 12, Roles::ink.base));
        legend->addLayout(entry);
    }
    // Keeps the entries together at the start instead of spreading them over the card.
    legend->addStretch(1);
    column->addLayout(legend);
    return card;
}

QWidget* marginBandsCard(const MarginBandsCard& c) {
    PageCard* card = profitCardsCard(QStringLiteral("توزيع الربح على الهوامش"), PosIcon::percent,
                                     c.header, QStringLiteral("profitsBands"));
    QWidget* inner = nullptr;
    QVBoxLayout* column = profitCardsBody(card, inner);
    SplitBar::Data data;
    // One segment per band, in the order given. The rows below walk the same list and ask tierInk
    // for the same colour, so the second segment always belongs to the second row.
    for (const MarginBand& band : c.bands)
        data.segments.append(BarSegment{band.profit, tierInk(band.tier), 11});
    data.height = 30;
    data.radius = 9;
    data.decimals = 0;
    auto* bar = new SplitBar(data);
    bar->setObjectName(QStringLiteral("profitsBandsBar"));
    column->addWidget(bar);
    auto* rows = new QVBoxLayout;
    rows->setSpacing(0);
    for (int i = 0; i < c.bands.size(); ++i) {
        const MarginBand& band = c.bands[i];
        if (i > 0)
            rows->addWidget(profitCardsRule());
        auto* row = new QHBoxLayout;
        row->setContentsMargins(0, dpi(8), 0, dpi(8));
        row->setSpacing(dpi(8));
        row->addWidget(profitCardsSwatch(tierInk(band.tier), 9, 2), 0, Qt::AlignVCenter);
        row->addWidget(
            reportText(band.label, AppText::sans(12.5).withWeight(700).withColor(Roles::ink.base)));
        auto* count = reportText(band.count, AppText::sans(11.5).withColor(Roles::ink.soft));
        count->setSingleLine(true);
        // The count takes the spare width, so the profit figures line up at the end of the rows
        // although each row is a separate layout.
        row->addWidget(count, 1);
        row->addWidget(reportFigure(band.profitText, 13, Roles::ink.base,
                                    QStringLiteral("profitsBandProfit")));
        rows->addLayout(row);
    }
    column->addLayout(rows);
    return card;
}

QWidget* concentrationCard(const ConcentrationCard& c) {
    PageCard* card = profitCardsCard(QStringLiteral("تركيز الربح"), PosIcon::star,
                                     QStringLiteral("أعمدة: الربح · خط: التراكمي من ربح كل المواد"),
                                     QStringLiteral("profitsConcentration"));
    QWidget* inner = nullptr;
    QVBoxLayout* column = profitCardsBody(card, inner);
    ParetoChart::Data data;
    for (const ConcentrationItem& item : c.items)
        data.items.append(ParetoItem{item.label, item.value});
    // The total is passed on its own because the line is read against the profit of all products,
    // as the header says, and not just those listed. With items of 50 and 30 and a total of 100,
    // the running share is 50% and then 80%; against the items alone it would end at 100%.
    data.total = c.total;
    data.height = 214;
    // The chart is added even when there are no items, so it is given a text for that case.
    data.emptyText = QStringLiteral("لا يوجد ربح لتوزيعه");
    auto* chart = new ParetoChart(data);
    chart->setObjectName(QStringLiteral("profitsPareto"));
    column->addWidget(chart);
    // The note is optional; without it the card ends at the chart and no empty box is left behind.
    if (c.note) {
        auto* box = new FramedBox(Roles::info.soft, Roles::none(), 10);
        auto* row = new QHBoxLayout(box);
        row->setContentsMargins(dpMargins(12, 8, 12, 8));
        row->addWidget(
            reportText(*c.note, AppText::sans(12.5).withWeight(700).withColor(Roles::accent.strong),
                       QStringLiteral("profitsConcentrationNote")));
        column->addWidget(box);
    }
    return card;
}

// The caller decides the arrangement, since the card does not look at its own width. A change of
// layout therefore needs the card to be built again.
QWidget* decisionsCard(const DecisionsCard& c, bool sideBySide) {
    PageCard* card = profitCardsCard(QStringLiteral("مواد تستحق قراراً"), PosIcon::box, c.header,
                                     QStringLiteral("profitsDecisions"));
    QWidget* inner = nullptr;
    QVBoxLayout* column = profitCardsBody(card, inner);
    auto* pair = new QBoxLayout(sideBySide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    pair->setSpacing(dpi(12));
    pair->addWidget(profitCardsDecisionColumn(QStringLiteral("هامش مرتفع وحركة ضعيفة"),
                                              QStringLiteral("ربحها جيد لو باعت أكثر — اعرضها "
                                                             "أمام الزبون"),
                                              Roles::ok, c.highMarginWeakMovement,
                                              QStringLiteral("profitsDecisionsStrongMargin")),
                    1);
    // Follows the same flag as the layout: an upright line between two columns, a flat one between
    // two stacked lists. It has no stretch, so the two lists share the spare room equally.
    pair->addWidget(profitCardsRule(sideBySide));
    pair->addWidget(profitCardsDecisionColumn(QStringLiteral("حركة عالية وهامش ضعيف"),
                                              QStringLiteral("تباع كثيراً بربح قليل — راجع كلفة "
                                                             "الشراء"),
                                              Roles::warn, c.highMovementWeakMargin,
                                              QStringLiteral("profitsDecisionsStrongMovement")),
                    1);
    column->addLayout(pair);
    return card;
}

}  // namespace velora
