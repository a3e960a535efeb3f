/*
 * Builds the widgets the report pages share and paints the cells of their tables. The text, badge
 * and grid builders return widgets without a parent, so the caller has to place them in a layout
 * or card. reportSlot instead adds its box to the page and hands back the layout to fill. The
 * paint functions keep nothing between calls. The one object that outlives its call is the namer
 * behind nameHeroButtons, which the header owns.
 */
#include "features/reports/presentation/report_parts.h"

#include "domain/common/bidi_text.h"

#include "kit/catalogue/form_glyph.h"
#include "kit/icon/ic.h"
#include "kit/layout/paint_direction.h"
#include "kit/page/framed_box.h"
#include "kit/page/page_body.h"
#include "kit/page/page_fab.h"
#include "kit/page/page_hero.h"
#include "kit/page/stat_grid.h"
#include "kit/text/shaped_text.h"
#include "kit/text/text_block.h"
#include "kit/theme/app_text.h"
#include "kit/theme/colour_roles.h"
#include "kit/theme/display_scale.h"
#include "kit/theme/rounded_box.h"

#include <QBoxLayout>
#include <QEvent>
#include <QPainter>
#include <QPointer>

#include <cmath>

namespace velora {

namespace {

// Names the header's buttons again after each rebuild of its form (a child
// added below it), once the rebuild has finished.
class ReportHeroNamer : public QObject {
public:
    // The hero becomes the parent, so the namer lives exactly as long as the header it watches.
    // Buttons that already exist are named at once.
    ReportHeroNamer(PageHero* hero, QHash<QString, QString> names)
        : QObject(hero), m_hero(hero), m_names(std::move(names)) {
        hero->installEventFilter(this);
        name();
    }

    // Matches by visible label. A button whose label is missing from the table keeps the name it
    // has, so a changed label needs the same change in the table.
    void name() {
        if (!m_hero)
            return;
        for (PageButton* b : m_hero->buttons()) {
            const auto found = m_names.constFind(b->options().label);
            if (found != m_names.constEnd())
                b->setObjectName(*found);
        }
    }

protected:
    // Qt sends ChildAdded while the child may still be under construction, so the naming is queued
    // for the event loop. Returning false lets the hero handle the event as usual.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::ChildAdded)
            QMetaObject::invokeMethod(
                this, [this] { name(); }, Qt::QueuedConnection);
        return false;
    }

private:
    QPointer<PageHero> m_hero;
    QHash<QString, QString> m_names;
};

}  // namespace

// The stock health card takes its inks from here too, so a change also reaches its ring, bars and
// labels.
QColor reportInk(Tone tone) {
    // A figure on a white card takes the deep shade of ok and warn: the bases
    // are too light for small text.
    switch (tone) {
        case Tone::ok:
        case Tone::warn:
            return roleOf(tone).strong;
        default:
            return roleOf(tone).base;
    }
}

// Names follow list positions: the prefix "salesReport" gives salesReportStat0, salesReportStat1
// and so on, inside salesReportStats. Reordering the figures moves the names.
StatGrid* reportStatGrid(const QList<ReportStat>& stats, const QString& prefix) {
    QList<StatCard*> cards;
    for (int i = 0; i < stats.size(); ++i) {
        const ReportStat& s = stats[i];
        StatCardOptions options;
        options.label = s.label;
        options.value = s.value;
        options.unit = s.unit;
        options.icon = s.icon;
        options.tone = s.tone;
        auto* card = new StatCard(options);
        card->setObjectName(prefix + QStringLiteral("Stat") + QString::number(i));
        cards.append(card);
    }
    auto* grid = new StatGrid(cards);
    grid->setObjectName(prefix + QStringLiteral("Stats"));
    return grid;
}

QWidget* reportDeltaBadge(bool up, const QString& text) {
    const ColourRole& role = up ? Roles::ok : Roles::warn;
    auto* badge = new FramedBox(role.soft, Roles::none(), 999);
    auto* row = new QHBoxLayout(badge);
    row->setContentsMargins(dpMargins(9, 4, 9, 4));
    row->setSpacing(dpi(4));
    row->addWidget(new Ic(up ? PosIcon::arrowUp : PosIcon::arrowDown, 13, role.strong), 0,
                   Qt::AlignVCenter);
    row->addWidget(reportFigure(text, 12, role.strong, QStringLiteral("reportDeltaText")), 0,
                   Qt::AlignVCenter);
    badge->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Keeps the direction readable from the widget itself, without looking at its icon or text.
    badge->setProperty("up", up);
    return badge;
}

TextBlock* reportText(const QString& text, const TextStyle& style, const QString& name) {
    auto* block = new TextBlock(text, style);
    if (!name.isEmpty())
        block->setObjectName(name);
    return block;
}

// The forced direction also changes what start and end alignment mean for the caller: start is the
// left edge, even on a right-to-left page.
TextBlock* reportFigure(const QString& text, qreal size, const QColor& colour, const QString& name,
                        int weight) {
    auto* block = reportText(text, AppText::mono(size).withWeight(weight).withColor(colour), name);
    block->setLtr(true);
    block->setSingleLine(true);
    return block;
}

// Carries the direction inside the string, for figures that share a line with Arabic text.
QString reportCellFigure(const QString& text) {
    return isolate(text, {.leftToRight = true, .unbroken = true});
}

// The box stays in the body for good, so clearing and refilling the returned layout never changes
// the order of the sections.
QVBoxLayout* reportSlot(PageBody* body) {
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    body->addSection(box);
    return layout;
}

void nameHeroButtons(PageHero* hero, QHash<QString, QString> names) {
    new ReportHeroNamer(hero, std::move(names));
}

void paintProductCell(QPainter& painter, const QRectF& cell, const QString& name,
                      const QString& detail, bool bold, Qt::LayoutDirection direction) {
    ShapedTextOptions nameOptions;
    nameOptions.width = std::floor(cell.width());
    nameOptions.singleLine = true;
    nameOptions.direction = Qt::LeftToRight;
    const ShapedText shapedName = ShapedText::shape(
        name, AppText::sans(13.5).withWeight(bold ? 800 : 600).withColor(Roles::ink.base),
        nameOptions);
    ShapedTextOptions detailOptions = nameOptions;
    detailOptions.direction = direction;
    const ShapedText shapedDetail =
        ShapedText::shape(detail, AppText::sans(11.5).withColor(Roles::ink.soft), detailOptions);
    // The side is already chosen from the direction; AlignAbsolute keeps Qt from mirroring it
    // again.
    const Qt::Alignment start =
        (direction == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute;
    // Centres both lines as one block: heights 18 and 14 around y 30 start at 14, and the detail
    // follows at 32.
    qreal top = cell.center().y() - (shapedName.height() + shapedDetail.height()) / 2;
    shapedName.draw(painter, QRectF(cell.left(), top, cell.width(), shapedName.height()), start);
    top += shapedName.height();
    shapedDetail.draw(painter, QRectF(cell.left(), top, cell.width(), shapedDetail.height()),
                      start);
}

void paintGlyphTile(QPainter& painter, const QRectF& cell, DosageForm form, qreal glyph, qreal tile,
                    Qt::LayoutDirection direction) {
    const PaintDirection dir(direction);
    const qreal side = dp(tile);
    // Only the horizontal place is kept from atStart. The top must be set before the height,
    // because setTop holds the bottom edge still and would undo the square.
    QRectF box = dir.atStart(cell, side);
    box.setTop(cell.center().y() - side / 2);
    box.setHeight(side);
    paintRoundedBox(painter, box, dp(8), Roles::info.soft);
    const qreal g = dp(glyph);
    FormGlyph::paint(painter, QRectF(box.center().x() - g / 2, box.center().y() - g / 2, g, g),
                     form, Roles::accent.base);
}

}  // namespace velora
