/*
 * Shows the stock health score as a card and, on request, as a sheet that breaks it down line by
 * line. Card and sheet each listen to stockHealthProvider and rebuild their contents in their own
 * present(). A tap on the full card opens the sheet, while the compact card calls
 * askForStockHealth instead. A fix button in the sheet closes the route with the number of its
 * part, and the result handler in showStockHealth passes that part to goRepair. Colours come from
 * the score by way of bandOf and bandTone, so ring, label and tag agree.
 */
#include "features/reports/presentation/stock_health_card.h"

#include "core/providers/provider_container.h"
#include "features/reports/application/stock_health.h"
#include "features/reports/application/stock_health_view.h"
#include "features/reports/presentation/report_parts.h"
#include "kit/controls/pos_spinner.h"
#include "kit/icon/ic.h"
#include "kit/layout/layout_clearing.h"
#include "kit/layout/paint_direction.h"
#include "kit/modal/pos_modal.h"
#include "kit/modal/pos_modal_button.h"
#include "kit/modal/pos_modal_footer.h"
#include "kit/modal/show_pos_modal.h"
#include "kit/overlay/overlay_route.h"
#include "kit/page/framed_box.h"
#include "kit/page/layout_watch_p.h"
#include "kit/text/text_block.h"
#include "kit/theme/app_text.h"
#include "kit/theme/colour_roles.h"
#include "kit/theme/display_scale.h"
#include "kit/theme/rounded_box.h"
#include "kit/theme/shadow_painter.h"

#include <QBoxLayout>
#include <QPainter>
#include <QPointer>

#include <algorithm>
#include <cmath>

namespace velora {

namespace {

using stock_health_view::bandOf;
using stock_health_view::bandTone;

// The colour for anything drawn in a tone here: label text, bar fill and the ring's arc.
QColor healthInk(Tone tone) {
    return reportInk(tone);
}

// The pale shade of the same tone, meant to lie behind text in healthInk.
QColor healthGround(Tone tone) {
    return roleOf(tone).soft;
}

// A light track with rounded ends, filled from the start side.
class HealthBarWidget : public QWidget {
public:
    // The fraction is clamped once here, so painting can rely on 0 to 1: 1.2 becomes a full bar
    // and a negative value an empty one. Mouse events pass through to what lies beneath, so a bar
    // on the card does not swallow the card's tap.
    HealthBarWidget(double fraction, Tone tone, qreal height)
        : m_fraction(std::clamp(fraction, 0.0, 1.0)), m_tone(tone) {
        setFixedHeight(dpi(height));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF track(rect());
        const qreal r = track.height() / 2;
        paintRoundedBox(p, track, r, Roles::surface.soft);
        if (m_fraction > 0) {
            const PaintDirection dir(this);
            // The fill is never narrower than the track is high, or its round ends would collapse.
            // On a track of 200 by 6, one percent would be 2 wide and is drawn 6 wide. Zero is
            // handled above and draws no fill at all.
            paintRoundedBox(p, dir.atStart(track, std::max(track.width() * m_fraction, 2 * r)), r,
                            healthInk(m_tone));
        }
    }

private:
    double m_fraction;
    Tone m_tone;
};

// The band's label on its pale ground.
QWidget* healthTag(double score) {
    // Ground, label and ink all derive from the same band, so the tag cannot show one band's words
    // in another band's colour.
    const Tone tone = bandTone(bandOf(score));
    auto* tag = new FramedBox(healthGround(tone), Roles::none(), 999);
    tag->setObjectName(QStringLiteral("stockHealthTag"));
    auto* row = new QHBoxLayout(tag);
    row->setContentsMargins(dpMargins(8, 2, 8, 2));
    row->addWidget(reportText(stock_health_view::bandLabel(bandOf(score)),
                              AppText::sans(11).withWeight(800).withColor(healthInk(tone))));
    tag->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return tag;
}

// The data part leaves the switch and takes the list icon below. There is no default case, so a
// compiler that checks enum switches can point out a part added later.
PosIcon healthPartIcon(StockHealthPart part) {
    switch (part) {
        case StockHealthPart::availability:
            return PosIcon::box;
        case StockHealthPart::expiry:
            return PosIcon::calendar;
        case StockHealthPart::idle:
            return PosIcon::clock;
        case StockHealthPart::count:
            return PosIcon::check;
        case StockHealthPart::data:
            break;
    }
    return PosIcon::list;
}

// Reaches children at every depth but leaves the root itself alone, so the root receives the
// presses. It affects only children that exist at the time of the call, so it has to run after the
// contents are built.
void healthMouseThrough(QWidget* root) {
    for (QWidget* w : root->findChildren<QWidget*>())
        w->setAttribute(Qt::WA_TransparentForMouseEvents);
}

// The sheet's body: follows the score while open.
class StockHealthSheetBody : public QWidget {
public:
    StockHealthSheetBody(ProviderContainer& container, OverlayRoute& route) : m_route(&route) {
        setObjectName(QStringLiteral("stockHealthSheet"));
        m_outer = new QVBoxLayout(this);
        m_outer->setContentsMargins(0, 0, 0, 0);
        ProviderContainer* c = &container;
        // The callback ignores the value it is given and reads the provider's state again, as the
        // first present() below does. The container is held as a plain pointer and must outlive
        // the sheet.
        container.listen(stockHealthProvider, this,
                         [this, c](const auto&) { present(c->read(stockHealthProvider).state()); });
        present(container.read(stockHealthProvider).state());
    }

private:
    // Clears first in every case, so the spinner and the lines replace each other and never stand
    // together.
    void present(const std::optional<StockHealthScore>& score) {
        clearLayout(m_outer);
        if (!score) {
            auto* spinner = new PosSpinner(Roles::accent.base);
            spinner->setObjectName(QStringLiteral("stockHealthSpinner"));
            m_outer->addWidget(spinner, 0, Qt::AlignCenter);
            return;
        }
        // One widget holds the lines, so that clearing the slot takes them all.
        auto* content = new QWidget;
        // m_column lives inside content and goes with it at the next clear. It is set anew on each
        // pass that has a score, before lineBox results are added to it.
        m_column = new QVBoxLayout(content);
        m_column->setContentsMargins(0, 0, 0, 0);
        m_column->setSpacing(dpi(12));
        m_outer->addWidget(content);
        const Tone tone = bandTone(bandOf(score->score()));
        auto* head = new QHBoxLayout;
        head->setSpacing(dpi(14));
        // A new ring is made on each pass, so its arc grows from zero again whenever the score is
        // presented.
        head->addWidget(new StockHealthRing(score->score(), 96, 10), 0, Qt::AlignVCenter);
        auto* words = new QVBoxLayout;
        words->setSpacing(dpi(4));
        words->addWidget(reportText(stock_health_view::bandLabel(bandOf(score->score())),
                                    AppText::sans(20).withWeight(800).withColor(healthInk(tone)),
                                    QStringLiteral("stockHealthSheetBand")));
        words->addWidget(reportText(stock_health_view::sheetHeadline(*score),
                                    AppText::sans(12.5).withWeight(600).withColor(Roles::ink.soft),
                                    QStringLiteral("stockHealthSheetHeadline")));
        head->addLayout(words, 1);
        m_column->addLayout(head);
        m_column->addWidget(
            reportText(QStringLiteral("ما الذي يرفع الدرجة · الأكبر أثراً أولاً"),
                       AppText::sans(12).withWeight(700).withColor(Roles::ink.soft)));
        // The lines are added in the order they arrive. The heading above promises the largest
        // effect first, so sheetLines has to deliver them sorted that way.
        for (const HealthSheetLine& line : stock_health_view::sheetLines(*score))
            m_column->addWidget(lineBox(line));
    }

    // One part of the score: icon, title, detail and points on top, the bar under them and, where
    // a repair is offered, a button at the bottom.
    QWidget* lineBox(const HealthSheetLine& line) {
        auto* box = new FramedBox(Roles::surface.base, Roles::surface.strong, 12);
        box->setObjectName(QStringLiteral("stockHealthLine%1").arg(static_cast<int>(line.part)));
        auto* column = new QVBoxLayout(box);
        column->setContentsMargins(dpMargins(12, 10, 12, 10));
        column->setSpacing(dpi(8));
        auto* top = new QHBoxLayout;
        top->setSpacing(dpi(10));
        auto* tile = new FramedBox(Roles::info.soft, Roles::none(), 9);
        tile->setFixedSize(dpSize(34, 34));
        auto* tileRow = new QHBoxLayout(tile);
        tileRow->setContentsMargins(0, 0, 0, 0);
        tileRow->addWidget(new Ic(healthPartIcon(line.part), 18, Roles::accent.base), 0,
                           Qt::AlignCenter);
        top->addWidget(tile, 0, Qt::AlignTop);
        auto* words = new QVBoxLayout;
        words->setSpacing(dpi(2));
        words->addWidget(
            reportText(line.title, AppText::sans(13.5).withWeight(800).withColor(Roles::ink.base)));
        auto* detail =
            reportText(line.detail, AppText::sans(11.5).withWeight(600).withColor(Roles::ink.soft));
        detail->setMaxLines(3);
        words->addWidget(detail);
        top->addLayout(words, 1);
        auto* figures = new QVBoxLayout;
        figures->setSpacing(dpi(2));
        figures->addWidget(reportFigure(line.points, 14, healthInk(line.pointsTone),
                                        QStringLiteral("stockHealthPoints")),
                           0, Qt::AlignRight);
        // With a fix on offer the lost value is set as a left-to-right figure. Without one it is
        // shown as ordinary text that follows the page's direction.
        figures->addWidget(reportText(line.fixLabel ? reportCellFigure(line.lost) : line.lost,
                                      AppText::sans(11).withWeight(700).withColor(Roles::ink.soft),
                                      QStringLiteral("stockHealthLost")),
                           0, Qt::AlignRight);
        top->addLayout(figures);
        column->addLayout(top);
        column->addWidget(new HealthBarWidget(line.fraction, line.barTone, 6));
        if (line.fixLabel) {
            // The part is copied because line refers into a list that is gone once the loop in
            // present() ends, long before the button can be pressed.
            const StockHealthPart part = line.part;
            // A guarded copy of the route: it turns null when the route is destroyed, and a late
            // press then does nothing.
            QPointer<OverlayRoute> route(m_route);
            auto* fix = new PosModalButton(
                *line.fixLabel + QStringLiteral("  ") + reportCellFigure(line.fixGain),
                [route, part] {
                    // The part leaves the sheet as an int, the result type of showPosModal<int>,
                    // and is cast back to StockHealthPart in showStockHealth.
                    if (route)
                        route->closeWith(static_cast<int>(part));
                },
                Tone::plain);
            fix->setObjectName(QStringLiteral("stockHealthFix%1").arg(static_cast<int>(part)));
            column->addWidget(fix, 0, Qt::AlignLeft);
        }
        return box;
    }

    QPointer<OverlayRoute> m_route;
    QVBoxLayout* m_outer;
    QVBoxLayout* m_column = nullptr;
};

}  // namespace

// The score is painted as a number at once, while the arc grows towards it over 800 milliseconds.
// Each step of the animation stores the fraction and asks for a repaint.
StockHealthRing::StockHealthRing(int score, qreal diameter, qreal stroke, QWidget* parent)
    : QWidget(parent), m_score(score), m_diameter(diameter), m_stroke(stroke) {
    setObjectName(QStringLiteral("stockHealthRing"));
    setFixedSize(dpSize(diameter, diameter));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_grow.setDuration(800);
    m_grow.setEasingCurve(QEasingCurve::OutCubic);
    connect(&m_grow, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_fraction = v.toReal();
        update();
    });
}

void StockHealthRing::setScore(int score) {
    // The same score again must not restart a running animation.
    if (score == m_score)
        return;
    m_score = score;
    grow();
}

// Taken from the score and not from the moving fraction, so the arc has its final colour from the
// first frame instead of passing through the lower bands.
QColor StockHealthRing::arcColour() const {
    return healthInk(bandTone(bandOf(m_score)));
}

// Starts from the fraction on screen, so a new score in mid-growth carries on without a jump: at
// 0.35 with a new score of 80, the arc runs from 0.35 to 0.8. The target is clamped, so a score
// above 100 gives a full circle.
void StockHealthRing::grow() {
    m_grow.stop();
    m_grow.setStartValue(m_fraction);
    m_grow.setEndValue(std::clamp(m_score / 100.0, 0.0, 1.0));
    m_grow.start();
}

void StockHealthRing::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The growth starts when the ring becomes visible, so it is not spent on a hidden widget. A
    // running animation, or an arc already at its target, is left alone.
    if (m_grow.state() != QAbstractAnimation::Running &&
        m_fraction != std::clamp(m_score / 100.0, 0.0, 1.0)) {
        m_fraction = 0;
        grow();
    }
}

void StockHealthRing::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal stroke = dp(m_stroke);
    // A pen paints to both sides of its path, so the circle is drawn in by half the stroke to keep
    // the outer half inside the widget. At scale 1, a ring of 96 with a stroke of 10 gets a circle
    // 86 wide.
    const QRectF circle = QRectF(rect()).adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2);
    p.setPen(QPen(Roles::surface.soft, stroke));
    p.drawEllipse(circle);
    // Qt measures arcs in sixteenths of a degree, counterclockwise from three o'clock. The start
    // of 90 * 16 is therefore the top, and the negative span runs clockwise: a score of 75 gives
    // -4320, or 270 degrees. At zero the arc is skipped, since the round cap would still leave a
    // dot.
    if (m_fraction > 0) {
        QPen arc(arcColour(), stroke);
        arc.setCapStyle(Qt::RoundCap);
        p.setPen(arc);
        // From twelve o'clock, clockwise.
        p.drawArc(circle, 90 * 16, -static_cast<int>(std::lround(m_fraction * 360 * 16)));
    }
    p.setPen(Roles::ink.base);
    // The number scales with the ring: a diameter of 96 gives a size of 28.8, and 60 gives 18.
    QFont font = AppText::mono(m_diameter * 0.3).withWeight(800).font();
    p.setFont(font);
    p.drawText(QRectF(rect()), Qt::AlignCenter, QString::number(m_score));
}

StockHealthCard::StockHealthCard(ProviderContainer& container, bool compact, QWidget* parent)
    : HoverButton(parent), m_container(container), m_compact(compact) {
    setObjectName(QStringLiteral("stockHealthCard"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFocusRadius(16);
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    ProviderContainer* c = &container;
    // The compact card leaves the sheet to whoever answers askForStockHealth; the full card opens
    // it itself.
    setOnTap([this, c] {
        if (m_compact)
            stock_health_view::askForStockHealth(*c);
        else
            showStockHealth(this, *c);
    });
    // Must be created before the first present(), which reads the layout from it. m_details is
    // null while there is no score, hence the check.
    m_watch = new LayoutWatch(this, [this](const PosLayout& layout) {
        if (m_details)
            m_details->setVisible(!layout.modalIsSheet());
    });
    container.listen(stockHealthProvider, this,
                     [this, c](const auto&) { present(c->read(stockHealthProvider).state()); });
    present(container.read(stockHealthProvider).state());
}

// Rebuilds the card for a new score, or folds it away when there is none. An unchanged score
// returns early, which also spares the ring from growing again.
void StockHealthCard::present(const std::optional<StockHealthScore>& score) {
    // An empty first score would equal an m_shown that holds nothing yet. Without m_presented the
    // first call would return here, and a card with no score would keep its space.
    if (m_presented && score == m_shown)
        return;
    m_presented = true;
    m_shown = score;
    clearLayout(layout());
    // Both pointed into the content just cleared. They are reset at once so that the layout
    // callback cannot reach a label that is gone.
    m_ring = nullptr;
    m_details = nullptr;
    if (!score) {
        // No score yet: no space at all.
        setFixedHeight(0);
        setVisible(false);
        return;
    }
    // setFixedHeight(0) pinned both the minimum and the maximum. Both have to be released here, or
    // a card that gets its first score after having none would stay zero pixels high.
    setMinimumHeight(0);
    setMaximumHeight(QWIDGETSIZE_MAX);
    setVisible(true);
    // One widget holds the parts, so that clearing the card takes them all.
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(dpMargins(16, 14, 16, 14));
    row->setSpacing(dpi(14));
    layout()->addWidget(content);
    m_ring = m_compact ? new StockHealthRing(score->score(), 60, 7)
                       : new StockHealthRing(score->score(), 72, 8);
    row->addWidget(m_ring, 0, Qt::AlignVCenter);
    auto* words = new QVBoxLayout;
    words->setSpacing(dpi(6));
    auto* title = new QHBoxLayout;
    title->setSpacing(dpi(8));
    title->addWidget(reportText(QStringLiteral("صحة المخزن"),
                                AppText::sans(15).withWeight(800).withColor(Roles::ink.base)));
    title->addWidget(healthTag(score->score()), 0, Qt::AlignVCenter);
    title->addStretch(1);
    words->addLayout(title);
    auto* line = reportText(stock_health_view::cardLine(*score),
                            AppText::sans(12.5).withWeight(600).withColor(Roles::ink.soft),
                            QStringLiteral("stockHealthLine"));
    words->addWidget(line);
    // The compact card leaves out the bars and makes do with the ring, the tag and one line.
    if (!m_compact) {
        auto* bars = new QWidget;
        bars->setObjectName(QStringLiteral("stockHealthBars"));
        bars->setMaximumWidth(dpi(420));
        auto* barRow = new QHBoxLayout(bars);
        barRow->setContentsMargins(0, dpi(2), 0, 0);
        barRow->setSpacing(dpi(4));
        for (const HealthBar& bar : stock_health_view::bars(*score)) {
            auto* b = new HealthBarWidget(bar.fraction, bar.tone, 6);
            b->setToolTip(bar.title);
            // Equal stretch makes the bars equally wide; what differs is how far each one is
            // filled.
            barRow->addWidget(b, 1);
        }
        words->addWidget(bars);
    }
    row->addLayout(words, 1);
    m_details = reportText(QStringLiteral("التفاصيل"),
                           AppText::sans(12.5).withWeight(800).withColor(Roles::accent.base),
                           QStringLiteral("stockHealthDetails"));
    row->addWidget(m_details, 0, Qt::AlignVCenter);
    // The label is new on each rebuild and the watch's callback does not run for it, so its
    // visibility is set here by the same rule.
    m_details->setVisible(!m_watch->layout().modalIsSheet());
    row->addWidget(new Ic(PosIcon::chevL, 16, Roles::ink.soft), 0, Qt::AlignVCenter);
    // Comes last so that it covers everything just built. New labels take part in mouse handling
    // by default and would stand between the pointer and the button.
    healthMouseThrough(this);
}

void StockHealthCard::paintButton(QPainter& p, const Look& look) {
    // Leaves one pixel around the box so that its edge line is not cut off by the widget's border.
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    const qreal radius = dp(16);
    // The shadow fades in with the hover value and is painted first, so the box covers its middle.
    // Save and restore keep the opacity from reaching the box itself.
    if (look.hover > 0) {
        p.save();
        p.setOpacity(look.hover);
        paintShadows(p, box, radius, {BoxShadow{Roles::stripShadow, QPointF(0, 4), 14, 0}});
        p.restore();
    }
    // The edge does not blend but switches halfway: a hover of 0.4 still has the grey edge, 0.6
    // the accent.
    const QColor edge = look.hover > 0.5 ? Roles::accent.base : Roles::surface.strong;
    paintRoundedBox(p, box, radius, Roles::surface.base, edge, 1);
}

// Opens the sheet and waits for its result. The container is captured as a pointer by both
// callbacks, so it must still exist when the sheet closes.
void showStockHealth(QWidget* context, ProviderContainer& container) {
    ProviderContainer* c = &container;
    showPosModal<int>(
        context,
        [c](OverlayRoute& route) -> QWidget* {
            PosModalOptions options;
            options.subtitle = QStringLiteral("درجة من 100 · محسوبة من المخزن الآن");
            options.tone = Tone::accent;
            options.size = PosModalSize::md;
            // The close button holds the route through a guarded pointer, as the fix buttons do,
            // so a press after the route is gone has no effect.
            QPointer<OverlayRoute> r(&route);
            auto* close = new PosModalButton(
                QStringLiteral("إغلاق"),
                [r] {
                    if (r)
                        r->dismiss();
                },
                Tone::plain);
            close->setObjectName(QStringLiteral("stockHealthClose"));
            auto* modal = new PosModal(QStringLiteral("صحة المخزن"), PosIcon::box,
                                       {new StockHealthSheetBody(*c, route)},
                                       new PosModalFooter({close}), options);
            modal->setObjectName(QStringLiteral("stockHealthModal"));
            return modal;
        },
        [c](std::optional<int> part) {
            // Only a fix button supplies a part. Without one nothing follows the closing.
            if (part)
                stock_health_view::goRepair(*c, static_cast<StockHealthPart>(*part));
        });
}

}  // namespace velora
