/*
 * Shows one product in a panel that slides in over the current page, with its stock, price,
 * balance chart, purchases against sales and recent movements. showProductSheet() pushes an empty
 * overlay route and then gives it a SheetSurface, which needs that route to close itself. The
 * surface listens to its view holder: each change runs refresh(), which throws away the panel's
 * content and builds it again from the current state, or closes the route when the product is no
 * longer there. A deletion goes through confirmDelete() to the holder and comes back either as
 * such a change or as a refusal shown in a dialog.
 */
#include "features/catalogue/presentation/product_sheet.h"
#include "kit/layout/paint_direction.h"

#include <QEasingCurve>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "core/providers/provider_container.h"
#include "domain/catalogue/form_catalogue.h"
#include "domain/common/iqd.h"
#include "features/catalogue/application/materials_view.h"
#include "features/catalogue/application/product_sheet_figures.h"
#include "features/catalogue/application/product_sheet_view.h"
#include "features/navigation/presentation/product_form_seam.h"
#include "kit/catalogue/catalogue_look.h"
#include "kit/catalogue/catalogue_pill.h"
#include "kit/catalogue/form_glyph.h"
#include "kit/catalogue/product_name.h"
#include "kit/icon/ic.h"
#include "kit/layout/pos_layout.h"
#include "kit/modal/show_pos_modal.h"
#include "kit/overlay/overlay_host.h"
#include "kit/overlay/overlay_route.h"
#include "kit/page/page_card.h"
#include "kit/page/page_icon_button.h"
#include "kit/page/stat_card.h"
#include "kit/page/stat_grid.h"
#include "kit/text/shaped_text.h"
#include "kit/text/text_block.h"
#include "kit/theme/app_text.h"
#include "kit/theme/colour_roles.h"
#include "kit/theme/display_scale.h"
#include "kit/theme/shadow_painter.h"

namespace velora {

namespace {

// Widest the panel gets before display scaling; on a narrower surface place() gives it the full
// width.
constexpr qreal kPanelMax = 560;

// A card's child with the card's inner padding.
void productSheetAddPadded(PageCard* card, QWidget* child) {
    // Adding the child to the layout reparents it to the box, so whatever parent the child was
    // built with is replaced here.
    auto* box = new QWidget(card);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(dpi(16), dpi(6), dpi(16), dpi(6));
    layout->addWidget(child);
    card->addChild(box);
}

// The card is made without a parent; kpis() hands it to a grid. An unset colour is passed on
// unset, which is how kpis() leaves the narrow layout's colours to the tone.
StatCard* productSheetStatCard(QString label, QString value, PosIcon icon, Tone tone = Tone::plain,
                               QString unit = {}, std::optional<QColor> color = std::nullopt) {
    StatCardOptions options;
    options.label = std::move(label);
    options.value = std::move(value);
    options.icon = icon;
    options.tone = tone;
    options.unit = std::move(unit);
    options.color = std::move(color);
    return new StatCard(std::move(options));
}

// Both dialogs of the sheet, the delete question and the refusal, put the product's name in the
// subtitle.
PosConfirmOptions confirmOptions(QString subtitle, Tone tone) {
    PosConfirmOptions options;
    options.subtitle = std::move(subtitle);
    options.tone = tone;
    return options;
}

PageCardOptions titled(QString title) {
    PageCardOptions options;
    options.title = std::move(title);
    return options;
}

TextStyle muted(qreal size = 12) {
    return AppText::sans(size).withColor(T::muted);
}

// The balance chart over (at least two) balances in time order.
class Sparkline : public QWidget {
public:
    Sparkline(QList<std::int64_t> values, QWidget* parent)
        : QWidget(parent), m_values(std::move(values)) {
        setObjectName(QStringLiteral("productSheetSparkline"));
        // Only the height is fixed; the width comes from the card, and paintEvent() recomputes the
        // points for whatever width it finds.
        setFixedHeight(dpi(92));
    }
    const QList<std::int64_t>& values() const { return m_values; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal w = width();
        const qreal h = height();
        p.setPen(QPen(T::line, 1));
        for (qreal y : sheet_figures::sparklineGuides(h))
            p.drawLine(QPointF(6, y), QPointF(w - 6, y));
        const auto points = sheet_figures::sparklinePoints(m_values, w, h);
        // Fewer than two points make no line, so the chart stops at its guides. balance() already
        // avoids this case by showing a text instead.
        if (points.size() < 2)
            return;
        QPainterPath line(points.first());
        for (int i = 1; i < points.size(); ++i)
            line.lineTo(points[i]);
        // From the last point the outline goes to the bottom left corner, then the bottom right,
        // then back to the first point. That order expects the latest balance at the left end;
        // points running the other way would make the outline cross itself.
        QPainterPath area = line;
        area.lineTo(6, h - 6);
        area.lineTo(w - 6, h - 6);
        area.closeSubpath();
        // The tint fades to nothing at h - 6, the same height as the area's lower edge, so the
        // fill ends without a visible border.
        QLinearGradient gradient(0, 6, 0, h - 6);
        gradient.setColorAt(0, T::withAlpha(T::brand, 72));
        gradient.setColorAt(1, T::withAlpha(T::brand, 0));
        p.fillPath(area, gradient);
        // The line is stroked after the fill so the tint does not cover it. The brush stays empty
        // because drawPath() would otherwise fill the open path as well.
        p.setPen(QPen(T::brand, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(line);
        // The dot on the last balance comes last, so its white centre hides the end of the line
        // while the pen still gives it a brand outline.
        p.setBrush(T::white);
        p.drawEllipse(points.last(), 3.4, 3.4);
    }

private:
    QList<std::int64_t> m_values;
};

// The circular stock gauge with its percentage.
class Gauge : public QWidget {
public:
    // The ratio is expected between 0 and 1, where 1 is a full turn of the ring. gauge() builds
    // this widget only when a ratio exists.
    Gauge(double ratio, QColor color, QWidget* parent)
        : QWidget(parent), m_ratio(ratio), m_color(std::move(color)) {
        setObjectName(QStringLiteral("productSheetGauge"));
        setFixedSize(dpSize(76, 76));
    }
    QString text() const {
        return QString::number(sheet_figures::gaugePercent(m_ratio)) + QLatin1Char('%');
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal s = dp(7);
        // A pen is centred on its path, so half its width would fall outside the widget. Insetting
        // by s / 2 keeps the whole ring visible.
        const QRectF r = QRectF(rect()).adjusted(s / 2, s / 2, -s / 2, -s / 2);
        p.setPen(QPen(T::soft, s));
        p.drawEllipse(r);
        p.setPen(QPen(m_color, s, Qt::SolidLine, Qt::RoundCap));
        // Qt counts arcs in sixteenths of a degree, starting at three o'clock and running
        // anticlockwise. 90 * 16 therefore starts at the top, and the negative span runs
        // clockwise: a ratio of 0.25 gives -1440, a quarter turn ending at three o'clock.
        p.drawArc(r, 90 * 16, -static_cast<int>(m_ratio * 360 * 16));
        // Shaping from left to right keeps the percent sign after the digits in a right to left
        // interface.
        ShapedText::shape(text(), AppText::mono(15).withColor(T::ink),
                          {.singleLine = true, .direction = Qt::LeftToRight})
            .draw(p, QRectF(rect()), Qt::AlignCenter);
    }

private:
    double m_ratio;
    QColor m_color;
};

// One bar of the split card: a colour square and label, the bar, the value.
class SplitRow : public QWidget {
public:
    // The fraction is the share of the track to fill and must not exceed 1, or the fill would run
    // past the track.
    SplitRow(QString label, QColor color, double fraction, QString value, QWidget* parent)
        : QWidget(parent),
          m_label(std::move(label)),
          m_color(std::move(color)),
          m_fraction(fraction),
          m_value(std::move(value)) {
        setFixedHeight(dpi(22));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const PaintDirection dir(this);
        const QRectF full(rect());
        const qreal lead = dp(64);
        const qreal tail = dp(46);
        // Places a box by its distance from the start edge, so one set of offsets serves both
        // reading directions.
        const auto at = [&](qreal from, qreal w) {
            return dir.atStart(dir.afterStart(full, from), w);
        };
        const QRectF square = at(0, dp(8));
        p.setPen(Qt::NoPen);
        p.setBrush(m_color);
        p.drawRoundedRect(QRectF(square.left(), full.center().y() - dp(4), dp(8), dp(8)), 2, 2);
        ShapedText::shape(m_label, AppText::sans(12.5).withWeight(700), {.singleLine = true})
            .draw(p, at(dp(14), lead - dp(14)), Qt::AlignLeading | Qt::AlignVCenter);
        // The track takes what the label and value columns leave, less a gap of 8 before the
        // value. In a row 300 wide at scale 1 it is 300 - 64 - 46 - 8 = 182 long: it runs from 64
        // to 246 and the value begins at 254.
        const QRectF track = at(lead, full.width() - lead - tail - dp(8));
        const QRectF bar(track.left(), full.center().y() - dp(4.5), track.width(), dp(9));
        p.setBrush(T::soft);
        p.drawRoundedRect(bar, dp(4.5), dp(4.5));
        // A zero share leaves the bare track. Otherwise the fill is drawn over the track and grows
        // from the start edge, which is the right one in a right to left layout.
        if (m_fraction > 0) {
            const QRectF fill = dir.atStart(bar, bar.width() * m_fraction);
            p.setBrush(m_color);
            p.drawRoundedRect(fill, dp(4.5), dp(4.5));
        }
        // AlignAbsolute stops the alignment from being mirrored, so the figures sit at the
        // physical right of their column in both directions.
        ShapedText::shape(m_value, AppText::mono(13),
                          {.singleLine = true, .direction = Qt::LeftToRight})
            .draw(p, at(full.width() - tail, tail),
                  Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
    }

private:
    QString m_label;
    QColor m_color;
    double m_fraction;
    QString m_value;
};

// The result is always a TextBlock, though typed as a plain widget; split() relies on that when it
// casts back. An empty name leaves the object name unset.
QWidget* textLine(const QString& text, const TextStyle& style, QWidget* parent,
                  const QString& name = {}) {
    auto* block = new TextBlock(text, style, parent);
    if (!name.isEmpty())
        block->setObjectName(name);
    return block;
}

// Lays the parts out in one line, where a null part stands for a stretch. {a, nullptr, b} keeps a
// at the start edge and pushes b to the end edge. The layout reparents the parts to the new box.
QWidget* productSheetRow(QList<QWidget*> parts, QWidget* parent, int spacing = 8) {
    auto* box = new QWidget(parent);
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(dpi(spacing));
    for (QWidget* part : parts) {
        if (part)
            layout->addWidget(part);
        else
            layout->addStretch(1);
    }
    return box;
}

// The sheet over the route: a transparent surface that closes on a tap
// outside the panel, and the panel at the start edge.
class SheetSurface : public QWidget {
public:
    // The animation is a member and also has this widget as its parent. Members are destroyed
    // before the base class deletes its children, so it has left the child list by then and is not
    // deleted twice.
    SheetSurface(ProviderContainer& container, QString productId, OverlayRoute& route)
        : m_container(container),
          m_view(new ProductSheetViewHolder(container, std::move(productId), this)),
          m_route(&route),
          m_slide(this) {
        setObjectName(QStringLiteral("productSheet"));
        m_panel = new QWidget(this);
        m_panel->setObjectName(QStringLiteral("productSheetPanel"));
        // The panel fills itself with the window colour of its palette, while the surface around
        // it paints nothing but the shadow, so the page below stays visible.
        m_panel->setAutoFillBackground(true);
        QPalette pal = m_panel->palette();
        pal.setColor(QPalette::Window, T::page);
        m_panel->setPalette(pal);
        m_panelLayout = new QVBoxLayout(m_panel);
        m_panelLayout->setContentsMargins(0, 0, 0, 0);
        m_panelLayout->setSpacing(0);
        m_slide.setDuration(300);
        // The curve starts fast and settles softly. A Bezier easing curve has to end at the point
        // (1, 1), or the animation would not finish at its end value.
        m_slide.setEasingCurve([] {
            QEasingCurve curve(QEasingCurve::BezierSpline);
            curve.addCubicBezierSegment(QPointF(0.22, 0.61), QPointF(0.36, 1.0), QPointF(1, 1));
            return curve;
        }());
        // The animation carries progress from 0 to 1 rather than pixels, so place() still gets the
        // right position when the width changes during the slide.
        m_slide.setStartValue(0.0);
        m_slide.setEndValue(1.0);
        QObject::connect(&m_slide, &QVariantAnimation::valueChanged, this, [this] { place(); });

        connect(m_view, &StateHolderBase::changed, this, [this] { refresh(); });
        // The subtitle uses m_deleting, which confirmDelete() fills before it asks for the
        // removal.
        connect(m_view, &ProductSheetViewHolder::refused, this, [this](const QString& message) {
            showPosConfirm(this, message, QStringLiteral("حسناً"), QStringLiteral("تعذّر حذف المادة"),
                           confirmOptions(m_deleting, Tone::warn), [](std::optional<bool>) {});
        });
        // The content is built before the slide starts, so the panel does not come in empty.
        refresh();
        m_slide.start();
    }

    // Jumps to the end of the slide. place() is called as well because valueChanged is not emitted
    // when the value was already final.
    void settle() {
        m_slide.setCurrentTime(m_slide.duration());
        place();
    }

protected:
    void resizeEvent(QResizeEvent*) override { place(); }
    void mousePressEvent(QMouseEvent* event) override {
        // A press inside the panel that no child accepts is passed up to this widget, so the
        // position has to be checked. Any mouse button counts.
        if (!m_panel->geometry().contains(event->position().toPoint()))
            m_route->dismiss();
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const QRectF panel = m_panel->geometry();
        // A widget cannot paint outside its own area, so the shadow is painted here, under the
        // panel. For the same reason place() must call update() whenever the panel moves.
        paintShadows(p, panel, 0, T::lift(T::shadowBase, 30, T::shadowAlphaStrong, 0));
    }

private:
    void place() {
        const int w = std::min(width(), dpi(kPanelMax));
        // On a surface 1280 wide with w at 560, a progress of 0.25 gives an offset of 420. The
        // panel's left edge is then at -420 from left to right and, mirrored, at 1280 - 140 = 1140
        // from right to left.
        const qreal t = m_slide.currentValue().toDouble();
        // Slides in from the start edge (the right in right to left).
        const int offset = static_cast<int>((1.0 - t) * w);
        const int x = int(
            PaintDirection(this).mirrored(QRectF(-offset, 0, w, height()), QRectF(rect())).left());
        m_panel->setGeometry(x, 0, w, height());
        update();
    }

    void refresh() {
        // Held in a local for the whole method, because found and ledger below are references into
        // it.
        const ProductSheetSources sources = m_view->state();
        const auto& found = sources.item;
        if (!found) {
            // Closes itself after this frame when the product left the list.
            QPointer<OverlayRoute> route(m_route);
            // refresh() also runs in the constructor, before showProductSheet() has called
            // setPage(), so dismissing right here would be too early. Several changes may each
            // queue this call; the two checks leave the later ones with nothing to do. The
            // previous content stays up meanwhile.
            QTimer::singleShot(0, m_route, [route] {
                if (route && !route->isClosing())
                    route->dismiss();
            });
            return;
        }
        const ProductLedger& ledger = sources.ledger;
        const bool canManage = sources.mayManage;
        const bool deletable = sources.deletable;
        // takeAt() hands over the layout item but not its widget, so both are deleted. This
        // happens at once: no pointer into the head or the cards may be kept across a refresh, and
        // the new scroll area starts at the top again.
        while (auto* it = m_panelLayout->takeAt(0)) {
            delete it->widget();
            delete it;
        }
        m_panelLayout->addWidget(head(*found, canManage, deletable));
        auto* scroll = new QScrollArea(m_panel);
        scroll->setFocusPolicy(Qt::NoFocus);  // its contents take the focus
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Made without a parent because setWidget() below takes ownership of it.
        auto* content = new QWidget;
        content->setAutoFillBackground(false);
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(dpi(18), dpi(14), dpi(18), dpi(22));
        column->setSpacing(dpi(14));
        column->addWidget(kpis(*found, ledger, content));
        column->addWidget(gauge(*found, content));
        column->addWidget(balance(ledger, content));
        column->addWidget(split(ledger, content));
        column->addWidget(recent(ledger, content));
        // The stretch takes the spare height, so the cards are not pulled apart when they are
        // shorter than the panel.
        column->addStretch(1);
        scroll->setWidget(content);
        scroll->viewport()->setAutoFillBackground(false);
        // The head keeps its own height and the scroll area gets all that remains, so the buttons
        // stay in place while the cards scroll.
        m_panelLayout->addWidget(scroll, 1);
    }

    // The edit button depends on canManage, and the delete button needs both canManage and
    // deletable. The close button is there for every user.
    QWidget* head(const CatalogueItem& item, bool canManage, bool deletable) {
        auto* box = new QWidget(m_panel);
        box->setObjectName(QStringLiteral("productSheetHead"));
        box->setAttribute(Qt::WA_StyledBackground, true);
        // The selector names this one widget, so the bottom border is not inherited by the
        // children.
        box->setStyleSheet(
            QStringLiteral("#productSheetHead { background: %1; border-bottom: 1px solid %2; }")
                .arg(cssColour(Roles::surface.base), cssColour(Roles::surface.strong)));
        auto* layout = new QHBoxLayout(box);
        layout->setContentsMargins(dpi(18), dpi(16), dpi(18), dpi(16));
        layout->setSpacing(dpi(12));
        auto* tile = new QWidget(box);
        tile->setFixedSize(dpSize(56, 56));
        tile->setAttribute(Qt::WA_StyledBackground, true);
        tile->setStyleSheet(QStringLiteral("background: %1; border-radius: 14px;")
                                .arg(cssColour(Roles::accent.soft)));
        auto* glyph = new FormGlyph(item.dosageForm, 38, T::brand, tile);
        // Centres the glyph: (56 - 38) / 2 = 9.
        glyph->move(dpi(9), dpi(9));
        layout->addWidget(tile);
        auto* text = new QWidget(box);
        auto* lines = new QVBoxLayout(text);
        lines->setContentsMargins(0, 0, 0, 0);
        lines->setSpacing(dpi(4));
        auto* name = new ProductName(item.name, AppText::sans(16).withWeight(700), 2,
                                     TextBlock::Align::end, text);
        name->setObjectName(QStringLiteral("productSheetName"));
        lines->addWidget(name);
        const auto look = catalogue_look::levelLook(item.stockLevel);
        auto* pill = new CataloguePill(stock_level::label(item.stockLevel), look.ink, look.fill,
                                       true, 11.5, text);
        pill->setObjectName(QStringLiteral("productSheetStatus"));
        QString form = dosage_form::catalogue().entryOf(item.dosageForm).label();
        // A missing strength and an empty one both leave out the separator; a strength of 500 mg
        // adds " · 500 mg" after the form's label.
        if (item.strength && !item.strength->isEmpty())
            form += QStringLiteral(" · ") + *item.strength;
        lines->addWidget(productSheetRow({pill, textLine(form, muted(), text), nullptr}, text));
        layout->addWidget(text, 1);
        // The buttons live on after refresh() has returned, while item refers to the state held
        // there, so the callbacks take a copy of it. The guarded pointer turns null when the
        // surface is destroyed, and each callback checks it first.
        QPointer<SheetSurface> self(this);
        if (canManage) {
            auto* edit = new PageIconButton(
                PosIcon::edit,
                [self, item] {
                    if (self)
                        product_form_seam::open(self, self->m_container, item, {});
                },
                QStringLiteral("تعديل المادة"), false, box);
            edit->setObjectName(QStringLiteral("product-sheet-edit"));
            layout->addWidget(edit);
            if (deletable) {
                auto* del = new PageIconButton(
                    PosIcon::trash,
                    [self, item] {
                        if (self)
                            self->confirmDelete(item);
                    },
                    QStringLiteral("حذف المادة"), true, box);
                del->setObjectName(QStringLiteral("product-sheet-delete"));
                layout->addWidget(del);
            }
        }
        auto* close = new PageIconButton(
            PosIcon::close,
            [self] {
                if (self)
                    self->m_route->dismiss();
            },
            QStringLiteral("إغلاق"), false, box);
        close->setObjectName(QStringLiteral("product-sheet-close"));
        layout->addWidget(close);
        return box;
    }

    // Builds the same four cards for two layouts: a two by two grid with explicit colours when
    // wide, a StatGrid with tones when narrow.
    QWidget* kpis(const CatalogueItem& item, const ProductLedger& ledger, QWidget* parent) {
        const QString qty = item.pack().formatShort(item.qtyOnHand);
        const QString price = Iqd::format(item.defaultPriceIqd);
        const QString value = Iqd::format(stockValueOf(item));
        // The row count goes through the money formatter as a plain number; the currency is a
        // separate unit text, which this card does not get.
        const QString moves = Iqd::format(ledger.totalRows);
        // A width of exactly 640 still counts as narrow. The choice is made while the cards are
        // built; a resize alone runs place() and leaves them as they are.
        const bool wide = PosLayout::resolve(this).width() > 640;
        const auto ink = wide ? std::optional(T::ink) : std::nullopt;
        QList<StatCard*> cards{
            productSheetStatCard(QStringLiteral("الكمية"), qty, PosIcon::box, Tone::plain, {}, ink),
            productSheetStatCard(QStringLiteral("سعر الوحدة"), price, PosIcon::wallet, Tone::plain,
                                 QStringLiteral("د.ع"), ink),
            productSheetStatCard(QStringLiteral("قيمة المخزون"), value, PosIcon::wallet,
                                 wide ? Tone::plain : Tone::accent, QStringLiteral("د.ع"),
                                 wide ? std::optional(T::brand) : std::nullopt),
            productSheetStatCard(QStringLiteral("عدد الحركات"), moves, PosIcon::flow, Tone::plain,
                                 {}, ink)};
        // Found by position, so the movements card has to stay fourth in the list above.
        cards[3]->setObjectName(QStringLiteral("productSheetMovements"));
        if (!wide) {
            auto* grid = new StatGrid(cards, parent);
            grid->setObjectName(QStringLiteral("productSheetKpis"));
            return grid;
        }
        auto* box = new QWidget(parent);
        box->setObjectName(QStringLiteral("productSheetKpis"));
        auto* grid = new QGridLayout(box);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setSpacing(dpi(10));
        // Fills the rows in reading order: card 2 goes to row 1, column 0, and card 3 to row 1,
        // column 1.
        for (int i = 0; i < cards.size(); ++i)
            grid->addWidget(cards[i], i / 2, i % 2);
        return box;
    }

    QWidget* gauge(const CatalogueItem& item, QWidget* parent) {
        auto* card = new PageCard(titled(QStringLiteral("مستوى المخزون")), parent);
        card->setObjectName(QStringLiteral("productSheetGaugeCard"));
        const auto ratio = sheet_figures::gaugeRatio(item.qtyOnHand, item.lowStockUnits);
        // Without a ratio there is nothing to measure the stock against, so the card explains that
        // no alert threshold is set and ends here.
        if (!ratio) {
            productSheetAddPadded(
                card, textLine(QStringLiteral("لم يُحدَّد حد أدنى للتنبيه لهذه المادة، فلا "
                                              "معيار يُقاس المستوى إليه. يمكن ضبطه من «تعديل»."),
                               muted(13), card, QStringLiteral("productSheetNoThreshold")));
            return card;
        }
        // One look supplies the colour of both the ring and the message, so the two agree on the
        // level.
        const auto look = catalogue_look::levelLook(item.stockLevel);
        const PackConfig pack = item.pack();
        QString message;
        // There is no default case, so a compiler that checks enum switches can point out a new
        // level; until it is handled, the message would be empty.
        switch (item.stockLevel) {
            case StockLevel::out:
                message = QStringLiteral("نفدت الكمية — يجب إعادة الطلب.");
                break;
            case StockLevel::low:
                message = QStringLiteral("الكمية منخفضة — يُنصح بإعادة الطلب.");
                break;
            case StockLevel::high:
                message = QStringLiteral("الكمية ضمن المستوى الآمن.");
                break;
        }
        auto* text = new QWidget(card);
        auto* lines = new QVBoxLayout(text);
        lines->setContentsMargins(0, 0, 0, 0);
        lines->setSpacing(dpi(6));
        lines->addWidget(textLine(pack.formatStock(item.qtyOnHand) +
                                      QStringLiteral(" متوفرة، والحد الأدنى للتنبيه ") +
                                      pack.formatStock(item.lowStockUnits) + QStringLiteral("."),
                                  AppText::sans(13).withWeight(700), text));
        lines->addWidget(textLine(message, AppText::sans(12.5).withColor(look.ink), text,
                                  QStringLiteral("productSheetGaugeMessage")));
        productSheetAddPadded(card,
                              productSheetRow({new Gauge(*ratio, look.ink, card), text}, card, 14));
        return card;
    }

    // Draws the balance line with the first and last day under it, or a short text when there is
    // too little to draw.
    QWidget* balance(const ProductLedger& ledger, QWidget* parent) {
        auto* card = new PageCard(titled(QStringLiteral("رصيد المخزون عبر الزمن")), parent);
        const auto series = sheet_figures::balanceSeries(ledger);
        // A line needs two points, so a product with one balance gets the text as well.
        if (series.size() < 2) {
            productSheetAddPadded(
                card, textLine(QStringLiteral("لا توجد حركات كافية لرسم الرصيد"), muted(13), card,
                               QStringLiteral("productSheetNoBalance")));
            return card;
        }
        QList<std::int64_t> values;
        // Only the balances reach the chart. The time between movements is dropped, so the line
        // cannot show how far apart they were.
        for (const auto& [at, balance] : series)
            values.append(balance);
        productSheetAddPadded(card, new Sparkline(values, card));
        const TextStyle dates = AppText::mono(11).withColor(T::muted);
        // The null part pushes the two dates to opposite edges, the earliest at the start edge.
        productSheetAddPadded(
            card, productSheetRow(
                      {textLine(sheet_figures::dayText(series.first().first), dates, card), nullptr,
                       textLine(sheet_figures::dayText(series.last().first), dates, card)},
                      card));
        return card;
    }

    QWidget* split(const ProductLedger& ledger, QWidget* parent) {
        auto* card = new PageCard(titled(QStringLiteral("شراء مقابل بيع")), parent);
        // The two bars share one calculation, which turns the total in and the total out into the
        // shares that SplitRow fills.
        const auto [in, out] = sheet_figures::splitFractions(ledger.totalIn, ledger.totalOut);
        productSheetAddPadded(card, new SplitRow(QStringLiteral("شراء"), T::green, in,
                                                 Iqd::format(ledger.totalIn), card));
        productSheetAddPadded(card, new SplitRow(QStringLiteral("بيع"), T::orange, out,
                                                 Iqd::format(ledger.totalOut), card));
        // A net of zero is coloured green like a gain. With 120 in and 150 out the net is -30 and
        // shows in orange.
        const std::int64_t net = ledger.totalIn - ledger.totalOut;
        auto* netValue = textLine(sheet_figures::netText(ledger.totalIn, ledger.totalOut),
                                  AppText::mono(14).withColor(net >= 0 ? T::green : T::orange),
                                  card, QStringLiteral("productSheetNet"));
        // The cast holds because textLine() creates a TextBlock. Left to right keeps the sign in
        // front of the digits.
        static_cast<TextBlock*>(netValue)->setLtr(true);
        productSheetAddPadded(
            card, productSheetRow(
                      {textLine(QStringLiteral("الصافي"), AppText::sans(13).withWeight(700), card),
                       textLine(QStringLiteral("الفرق بين الوارد والصادر"), muted(), card), nullptr,
                       netValue},
                      card));
        return card;
    }

    QWidget* recent(const ProductLedger& ledger, QWidget* parent) {
        auto* card = new PageCard(titled(QStringLiteral("أحدث الحركات")), parent);
        card->setObjectName(QStringLiteral("productSheetRecent"));
        if (ledger.rows.isEmpty()) {
            productSheetAddPadded(card, textLine(QStringLiteral("لا توجد حركات مسجّلة"), muted(13),
                                                 card, QStringLiteral("productSheetNoMovements")));
            return card;
        }
        // Takes at most five rows from the front of the ledger, so the rows must come newest first
        // for the heading to be true. Three rows give three lines.
        const int n = std::min<int>(5, static_cast<int>(ledger.rows.size()));
        for (int i = 0; i < n; ++i) {
            const ProductMovement& m = ledger.rows[i];
            // A change of zero takes the same look as an outgoing one: a downward arrow in orange.
            const bool up = m.qtyDelta > 0;
            const QColor ink = up ? T::green : T::orangeDeep;
            auto* tile = new QWidget(card);
            tile->setFixedSize(dpSize(26, 26));
            tile->setAttribute(Qt::WA_StyledBackground, true);
            // name() writes the colour without its alpha, so these two tile colours have to be
            // opaque.
            tile->setStyleSheet(QStringLiteral("background: %1; border-radius: 7px;")
                                    .arg((up ? T::greenSoft : T::orangeSoft).name()));
            auto* arrow = new Ic(up ? PosIcon::arrowUp : PosIcon::arrowDown, 14, ink, tile);
            // Centres the arrow: (26 - 14) / 2 = 6.
            arrow->move(dpi(6), dpi(6));
            auto* text = new QWidget(card);
            auto* lines = new QVBoxLayout(text);
            lines->setContentsMargins(0, 0, 0, 0);
            lines->setSpacing(dpi(2));
            auto* title = new TextBlock(sheet_figures::movementTitle(m),
                                        AppText::sans(13).withWeight(700), text);
            title->setSingleLine(true);
            lines->addWidget(title);
            lines->addWidget(textLine(sheet_figures::movementLine(m),
                                      AppText::mono(11).withColor(T::muted), text));
            auto* qty = new TextBlock(sheet_figures::movementQty(m.qtyDelta),
                                      AppText::mono(13.5).withColor(ink), card);
            qty->setLtr(true);
            qty->setObjectName(QStringLiteral("productSheetRecentQty"));
            auto* line = productSheetRow({tile, text, nullptr, qty}, card, 10);
            line->setObjectName(QStringLiteral("productSheetRecentRow"));
            // The rule goes before each row except the first, so five rows get four rules and none
            // hangs below the last. It is added through the padded box too, which gives it space
            // above and below.
            if (i > 0) {
                auto* rule = new QWidget(card);
                rule->setFixedHeight(1);
                rule->setAttribute(Qt::WA_StyledBackground, true);
                rule->setStyleSheet(
                    QStringLiteral("background: %1;").arg(cssColour(Roles::surface.soft)));
                productSheetAddPadded(card, rule);
            }
            productSheetAddPadded(card, line);
        }
        return card;
    }

    void confirmDelete(const CatalogueItem& item) {
        QPointer<SheetSurface> self(this);
        // The name is copied because item belongs to the delete button's callback, and a refresh
        // while the dialog is open deletes that button.
        const QString name = item.name;
        showPosConfirm(
            this,
            QStringLiteral("لم تُستلم هذه المادة ولم تُبع ولم يُسجَّل عليها شيء، فتُحذف من المواد "
                           "نهائياً مع باركوداتها، على هذا الجهاز وعلى بقية أجهزة الصيدلية."),
            QStringLiteral("حذف المادة"), QStringLiteral("حذف المادة؟"),
            confirmOptions(name, Tone::danger), [self, name](std::optional<bool> yes) {
                // A dialog closed without an answer gives no value and a refusal gives false; both
                // leave the product alone. The surface may also have gone while the question was
                // open.
                if (!self || !yes || !*yes)
                    return;
                // Set before remove(), so a refusal finds the name even when it is reported during
                // that call.
                self->m_deleting = name;
                self->m_view->remove();
            });
    }

    ProviderContainer& m_container;
    // A child of this widget, deleted with it.
    ProductSheetViewHolder* m_view;
    // Not owned. The sheet uses it to close itself.
    OverlayRoute* m_route;
    QString m_deleting;  // the name of the product being deleted
    QWidget* m_panel;
    QVBoxLayout* m_panelLayout;
    QVariantAnimation m_slide;
};

}  // namespace

// Returns the route, or null when the context has no overlay host. In both cases onClosed is run
// later, provided the context still exists, so a caller can use it to reset its own state.
OverlayRoute* showProductSheet(QWidget* context, ProviderContainer& container, QString productId,
                               std::function<void()> onClosed) {
    OverlayHost* host = OverlayHost::of(context);
    if (!host) {
        // Deferred so that the callback does not run before this function has returned; the timer
        // is dropped if the context is destroyed first.
        if (onClosed)
            QTimer::singleShot(0, context, onClosed);
        return nullptr;
    }
    QPointer<QWidget> alive(context);
    OverlayRouteOptions options;
    // The surface animates its own panel, so a transition of the route would run on top of that
    // slide.
    options.transition = OverlayTransition::none;
    // Pushed without a page because SheetSurface takes the route in its constructor; the page
    // follows just below. The result passed on closing is ignored.
    auto* route = host->push(nullptr, options, [alive, onClosed](std::any) {
        if (alive && onClosed)
            onClosed();
    });
    route->setPage(new SheetSurface(container, std::move(productId), *route));
    return route;
}

}  // namespace velora
