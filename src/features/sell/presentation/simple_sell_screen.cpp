/*
 * Lays out a one-screen till, with the bills and their lines beside a product search, and redraws
 * it from the view holder's state. Input calls the holder; its changed signal or a new window
 * layout then runs show(), which discards the tabs, lines, footer and result rows and builds them
 * afresh. Because those widgets are short-lived, their callbacks capture copied ids, focus is
 * carried over by object name, and work that needs finished geometry waits for the next event loop
 * turn. A few members remember what the previous build showed, so that scrolling and highlight
 * fades run only on a real change.
 */
#include "features/sell/presentation/simple_sell_screen.h"

#include "core/providers/provider_container.h"
#include "features/navigation/presentation/screen_registry.h"
#include "features/sell/application/simple_sell_view.h"
#include "features/sell/presentation/confirm_close_bill.h"
#include "features/sell/presentation/customer_picker.h"
#include "features/sell/presentation/dispense_toast.h"
#include "features/sell/presentation/number_pad.h"
#include "features/sell/presentation/rebuild_parts.h"
#include "features/sell/presentation/scan_toast.h"
#include "features/sell/presentation/sell_filter_bar.h"
#include "features/sell/presentation/submit_sale_action.h"
#include "features/sell/presentation/toast_pill_p.h"
#include "kit/catalogue/catalogue_look.h"
#include "kit/catalogue/catalogue_pill.h"
#include "kit/catalogue/dispense_badges.h"
#include "kit/catalogue/form_glyph.h"
#include "kit/catalogue/product_name.h"
#include "kit/catalogue/unit_switch.h"
#include "kit/controls/hover_button.h"
#include "kit/controls/loading_pane.h"
#include "kit/controls/pos_spinner.h"
#include "kit/icon/ic.h"
#include "kit/input/formatted_line_edit.h"
#include "kit/layout/flow_layout.h"
#include "kit/overlay/snack_bar_clearance.h"
#include "kit/page/layout_watch_p.h"
#include "kit/page/page_button.h"
#include "kit/page/page_chip.h"
#include "kit/text/text_block.h"
#include "kit/theme/app_text.h"
#include "kit/theme/colour_roles.h"
#include "kit/theme/display_scale.h"
#include "kit/theme/rounded_box.h"

#include <QApplication>
#include <QEasingCurve>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cstdlib>

namespace velora {

namespace {

// U+2212, the typographic minus, which is drawn to match the width and height of "+" where a
// hyphen would look short.
const QChar simpleSellMinus(0x2212);

// A painted band or box behind its own children.
class SimpleSellBox : public QWidget {
public:
    // The radius is kept in logical units and scaled with dp() at paint time. A border made with
    // T::clearOf serves the callers that want a plain band without a frame.
    SimpleSellBox(QColor fill, QColor border, qreal radius, QWidget* parent = nullptr)
        : QWidget(parent), m_fill(fill), m_border(border), m_radius(radius) {}
    // Used by the highlight fade, which calls it once per animation step; update() only queues a
    // repaint, so several calls in one turn cost one paint.
    void setColours(QColor fill, QColor border) {
        m_fill = fill;
        m_border = border;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        paintRoundedBox(p, QRectF(rect()), dp(m_radius), m_fill, m_border);
    }

private:
    QColor m_fill;
    QColor m_border;
    qreal m_radius;
};

// Scrolls `bar` to `value` over `ms`, easing out.
void simpleSellGlide(QScrollBar* bar, int value, int ms) {
    // The animation is a child of the bar, so it goes away with the bar if the strip or list is
    // destroyed midway. Otherwise DeleteWhenStopped frees it at the end, and callers keep no
    // pointer to it.
    auto* glide = new QPropertyAnimation(bar, "value", bar);
    glide->setDuration(ms);
    glide->setEasingCurve(QEasingCurve::OutCubic);
    glide->setStartValue(bar->value());
    glide->setEndValue(value);
    glide->start(QAbstractAnimation::DeleteWhenStopped);
}

// The just-added line's highlight, fading in (or out) over 500 ms.
void simpleSellFade(SimpleSellBox* row, bool in) {
    // A child of the row, since a rebuild may destroy the row before the 500 ms are over; the
    // animation then ends with it and cannot call into a dead widget.
    auto* fade = new QVariantAnimation(row);
    fade->setDuration(500);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    QObject::connect(fade, &QVariantAnimation::valueChanged, row, [row, in](const QVariant& v) {
        // The animation runs from 0 to 1 in both directions and fading out just mirrors it: a
        // quarter of the way through, v is 0.25, so t is 0.25 when fading in and 0.75 when fading
        // out.
        const qreal t = in ? v.toReal() : 1.0 - v.toReal();
        row->setColours(T::mix(T::white, T::brandSoft, t), T::mix(T::line, T::brand, t));
    });
    // Rows are created in their final colours, so the starting colours are put back before the
    // first step. Without this the row could show the end state for a moment and then jump back.
    row->setColours(in ? T::white : T::brandSoft, in ? T::line : T::brand);
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

// A clickable surface drawn as a rounded box, with its content as children.
class SimpleSellSurface : public HoverButton {
public:
    // Colours at rest and under the pointer, with a corner radius in logical units. The painter
    // blends between the two pairs, so giving both the same colour makes that part ignore
    // hovering.
    struct Look {
        QColor fill;
        QColor border;
        QColor hoverFill;
        QColor hoverBorder;
        qreal radius = 10;
    };
    // The radius is used twice, for the focus outline here and for the painted box below, so that
    // the outline follows the corners. The painter reads m_look from the object, not the look
    // parameter, which is gone by the time anything is painted.
    SimpleSellSurface(Look look, std::function<void()> onTap, QWidget* parent = nullptr)
        : HoverButton(std::move(onTap), parent), m_look(look) {
        setFocusRadius(look.radius);
        setPainter([this](QPainter& p, const QRectF& r, const HoverButton::Look& state) {
            p.setRenderHint(QPainter::Antialiasing);
            paintRoundedBox(p, r, dp(m_look.radius),
                            T::mix(m_look.fill, m_look.hoverFill, state.hover),
                            T::mix(m_look.border, m_look.hoverBorder, state.hover));
        });
    }

private:
    Look m_look;
};

// The shared neutral look: white with a thin line, tinted and brand-edged under the pointer. Only
// the radius differs between its users.
SimpleSellSurface::Look simpleSellPlainLook(qreal radius = 10) {
    return {T::white, T::line, T::hoverTint, T::brand, radius};
}

// An icon alone on a square surface.
SimpleSellSurface* simpleSellIconKey(PosIcon icon, QColor ink, QSize logical,
                                     std::function<void()> onTap, const QString& name) {
    // Created without a parent: the layout the caller adds it to takes it over. A key that is
    // never added to one would leak.
    auto* key = new SimpleSellSurface(simpleSellPlainLook(9), std::move(onTap));
    key->setObjectName(name);
    key->setFixedSize(dpi(logical.width()), dpi(logical.height()));
    auto* h = new QHBoxLayout(key);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(new Ic(icon, 16, ink), 0, Qt::AlignCenter);
    return key;
}

// A step key: "+" or "−" in bold figures.
SimpleSellSurface* simpleSellStepKey(const QString& glyph, std::function<void()> onTap,
                                     const QString& name) {
    auto* key = new SimpleSellSurface(simpleSellPlainLook(8), std::move(onTap));
    key->setObjectName(name);
    // The fixed size keeps the two keys of a line equal, whatever the widths of their glyphs.
    key->setFixedSize(dpi(44), dpi(28));
    auto* h = new QHBoxLayout(key);
    h->setContentsMargins(0, 0, 0, 0);
    auto* text = new TextBlock(glyph, AppText::mono(15).withWeight(800).withColor(T::ink2));
    text->setAlign(TextBlock::Align::center);
    h->addWidget(text, 0, Qt::AlignCenter);
    return key;
}

// A chip of a line: its label small over its value in figures.
SimpleSellSurface* simpleSellChip(const QString& label, const QString& value, bool alert,
                                  const SimpleRowMetrics& m, std::function<void()> onTap,
                                  const QString& name) {
    // An alert chip keeps its fill under the pointer and only deepens its border, so the warning
    // colour stays visible while it is hovered.
    SimpleSellSurface::Look look =
        alert ? SimpleSellSurface::Look{T::dangerSoft, T::danger, T::dangerSoft, T::dangerDeep, 10}
              : simpleSellPlainLook(10);
    auto* chip = new SimpleSellSurface(look, std::move(onTap));
    chip->setObjectName(name);
    chip->setFixedWidth(dpi(m.chipWidth));
    auto* v = new QVBoxLayout(chip);
    v->setContentsMargins(dpi(m.chipPadding), dpi(5), dpi(m.chipPadding), dpi(5));
    v->setSpacing(0);
    auto* caption = new TextBlock(
        label, AppText::sans(10.5).withWeight(700).withColor(alert ? T::danger : T::muted));
    // Both texts derive their names from the chip's own, so a chip called "simpleSellQty_7" holds
    // "simpleSellQty_7Label" and "simpleSellQty_7Value". That keeps them distinct between lines.
    caption->setObjectName(name + QStringLiteral("Label"));
    caption->setSingleLine(true);
    caption->setAlign(TextBlock::Align::center);
    v->addWidget(caption);
    auto* figure = new TextBlock(
        value, AppText::mono(14).withWeight(800).withColor(alert ? T::danger : T::ink));
    figure->setObjectName(name + QStringLiteral("Value"));
    // Figures read left to right even in a right-to-left window; otherwise signs and separators
    // could change sides.
    figure->setLtr(true);
    figure->setSingleLine(true);
    figure->setAlign(TextBlock::Align::center);
    v->addWidget(figure);
    return chip;
}

// The ink and fill both come from the stock level's shared look, so the bill lines and the search
// results colour the same level alike.
CataloguePill* simpleSellStockPill(const QString& text, StockLevel level) {
    const StockLevelLook look = catalogue_look::chipLook(level);
    auto* pill = new CataloguePill(text, look.ink, look.fill, false, 10.5);
    pill->setFixedHeight(dpi(18));
    return pill;
}

QWidget* simpleSellSegment(const QList<PageChip*>& options) {
    auto* box = new QWidget;
    auto* h = new QHBoxLayout(box);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(dpi(4));
    // The options keep their whole labels; a wider segment shares its width.
    for (PageChip* option : options) {
        // The size hint is taken as the least width because the equal stretch below would
        // otherwise let a narrow row squeeze a long label.
        option->setMinimumWidth(option->sizeHint().width());
        h->addWidget(option, 1);
    }
    return box;
}

}  // namespace

// Drags the bill strip sideways with the mouse (touch and pens arrive as
// the same presses), without overscroll. A press that moved farther than a
// drag's start is a drag: its release does not reach the tab under it.
class SimpleSellStripDrag : public QObject {
public:
    // Owned by the strip it scrolls, so m_strip stays valid for as long as the filter can be
    // called.
    explicit SimpleSellStripDrag(QScrollArea* strip) : QObject(strip), m_strip(strip) {}

    // Returning false lets an event go on to its widget, and true swallows it. A press always goes
    // through, because it is not yet known whether a tap or a drag will follow.
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
            case QEvent::MouseButtonPress: {
                auto* e = static_cast<QMouseEvent*>(event);
                if (e->button() != Qt::LeftButton)
                    return false;
                m_pressed = true;
                m_dragging = false;
                // Global coordinates, because events come from whichever tab or label is under the
                // pointer and the tabs themselves move while scrolling. Local positions would
                // shift along with them.
                m_from = e->globalPosition().toPoint().x();
                // Later moves are measured from this start value and not from the previous move,
                // so rounding and clamping do not add up during a drag.
                m_value = m_strip->horizontalScrollBar()->value();
                return false;
            }
            case QEvent::MouseMove: {
                auto* e = static_cast<QMouseEvent*>(event);
                // The button state is checked as well as m_pressed, so a release that went
                // elsewhere does not leave the strip following a pointer with no button held.
                if (!m_pressed || !(e->buttons() & Qt::LeftButton))
                    return false;
                const int dx = e->globalPosition().toPoint().x() - m_from;
                // Small jitters stay below the platform's drag distance and still count as a tap.
                // The test applies only until the drag has begun, so moving back near the start
                // keeps scrolling.
                if (!m_dragging && std::abs(dx) < QApplication::startDragDistance())
                    return false;
                m_dragging = true;
                QScrollBar* bar = m_strip->horizontalScrollBar();
                // The content follows the pointer; a right-to-left strip
                // counts its scroll from the other side.
                const int step = m_strip->layoutDirection() == Qt::RightToLeft ? dx : -dx;
                // With the scroll at 100 and the pointer 30 px to the left, dx is -30: a
                // left-to-right strip goes to 130, a right-to-left one to 70. The clamp stops it
                // at either end.
                bar->setValue(std::clamp(m_value + step, bar->minimum(), bar->maximum()));
                return true;
            }
            case QEvent::MouseButtonRelease: {
                // Saved before the flags are cleared, since the result decides whether the tab
                // gets its release. Both flags are reset here so that the next press starts fresh.
                const bool dragged = m_dragging;
                m_pressed = false;
                m_dragging = false;
                return dragged;
            }
            default:
                return false;
        }
    }

    // Watches `widget` and everything in it (the tabs are made anew often).
    void watch(QWidget* widget) {
        // Qt delivers mouse events to the innermost widget, so a filter on the container alone
        // would miss presses on a tab's children. Installing the same filter again does not make
        // it run twice, so repeated calls are harmless.
        widget->installEventFilter(this);
        for (QWidget* child : widget->findChildren<QWidget*>())
            child->installEventFilter(this);
    }

private:
    QScrollArea* m_strip;
    bool m_pressed = false;
    bool m_dragging = false;
    int m_from = 0;
    int m_value = 0;
};

// Builds the lasting frame: the columns, the stacked panes and the empty layouts that the rebuild
// methods fill later. The holder is created in the initialiser list, and the first show() comes
// near the end, after the widgets and layouts it touches exist.
SimpleSellScreen::SimpleSellScreen(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), m_container(container), m_view(new SimpleSellViewHolder(container, this)) {
    setObjectName(QStringLiteral("simpleSellScreen"));
    auto* root = new QHBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    // The bill column (on the right in a right-to-left window).
    auto* bill = new QWidget;
    bill->setObjectName(QStringLiteral("simpleSellBill"));
    auto* billColumn = new QVBoxLayout(bill);
    billColumn->setContentsMargins(0, 0, 0, 0);
    billColumn->setSpacing(0);

    auto* header = new SimpleSellBox(T::white, T::clearOf(T::white), 0);
    header->setObjectName(QStringLiteral("simpleSellHeader"));
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(dpi(14), dpi(10), dpi(14), dpi(10));
    headerRow->setSpacing(dpi(10));
    m_strip = new QScrollArea;
    m_strip->setObjectName(QStringLiteral("simpleSellBillStrip"));
    m_strip->setFrameShape(QFrame::NoFrame);
    m_strip->setWidgetResizable(true);
    m_strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll bar is hidden but still holds the range and position; dragging and the glide to
    // the active tab both work through its value.
    m_strip->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_strip->setFocusPolicy(Qt::NoFocus);
    m_strip->setFixedHeight(dpi(46));
    auto* tabsBox = new QWidget;
    m_tabs = new QHBoxLayout(tabsBox);
    m_tabs->setContentsMargins(0, 0, 0, 0);
    m_tabs->setSpacing(dpi(6));
    m_strip->setWidget(tabsBox);
    // Has to follow setWidget(), which turns the widget's background filling on. The same is done
    // for the line and result lists, so that the colour behind them shows through.
    tabsBox->setAutoFillBackground(false);
    m_strip->viewport()->setAutoFillBackground(false);
    m_stripDrag = new SimpleSellStripDrag(m_strip);
    // Covers the viewport and the tab container. The tabs do not exist yet; rebuildHeader()
    // watches them each time it makes them.
    m_stripDrag->watch(m_strip->viewport());
    headerRow->addWidget(m_strip, 1);
    m_headerTail = new QHBoxLayout;
    m_headerTail->setSpacing(dpi(10));
    headerRow->addLayout(m_headerTail);
    billColumn->addWidget(header);
    auto* headerRule = new SimpleSellBox(T::line, T::clearOf(T::line), 0);
    headerRule->setFixedHeight(1);
    billColumn->addWidget(headerRule);

    m_linesStack = new QStackedWidget;
    m_linesStack->setObjectName(QStringLiteral("simpleSellLinesArea"));
    m_blank = new QWidget;
    m_blank->setObjectName(QStringLiteral("simpleSellBlank"));
    auto* blank = new QVBoxLayout(m_blank);
    blank->addStretch(1);
    blank->addWidget(new Ic(PosIcon::cart, 64, T::thumbHover), 0, Qt::AlignHCenter);
    auto* blankTitle = new TextBlock(QStringLiteral("السلة فارغة"),
                                     AppText::sans(17).withWeight(800).withColor(T::ink2));
    blankTitle->setAlign(TextBlock::Align::center);
    blank->addWidget(blankTitle);
    auto* blankHint = new TextBlock(QStringLiteral("ابحث بالاسم أو امسح الباركود لإضافة المواد"),
                                    AppText::sans(13).withColor(T::muted));
    blankHint->setAlign(TextBlock::Align::center);
    blank->addWidget(blankHint);
    blank->addStretch(2);
    m_linesStack->addWidget(m_blank);
    m_linesScroll = new QScrollArea;
    m_linesScroll->setObjectName(QStringLiteral("simpleSellLines"));
    m_linesScroll->setFrameShape(QFrame::NoFrame);
    m_linesScroll->setWidgetResizable(true);
    m_linesScroll->setFocusPolicy(Qt::NoFocus);
    m_linesScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* linesBox = new QWidget;
    auto* linesColumn = new QVBoxLayout(linesBox);
    linesColumn->setContentsMargins(dpi(14), dpi(12), dpi(14), dpi(12));
    // A layout of its own inside the column, so that a rebuild can empty it without removing the
    // stretch that follows. That stretch keeps a few lines at the top instead of spreading them
    // over the height.
    m_lines = new QVBoxLayout;
    m_lines->setSpacing(dpi(9));
    linesColumn->addLayout(m_lines);
    linesColumn->addStretch(1);
    m_linesScroll->setWidget(linesBox);
    linesBox->setAutoFillBackground(false);
    m_linesScroll->viewport()->setAutoFillBackground(false);
    m_linesStack->addWidget(m_linesScroll);
    billColumn->addWidget(m_linesStack, 1);

    auto* footerRule = new SimpleSellBox(T::line, T::clearOf(T::line), 0);
    footerRule->setFixedHeight(1);
    billColumn->addWidget(footerRule);
    auto* footer = new SimpleSellBox(T::white, T::clearOf(T::white), 0);
    footer->setObjectName(QStringLiteral("simpleSellFooter"));
    // Only the layout is kept; its rows are replaced on each rebuild, while the footer widget
    // itself stays and can be handed to keepSnackBarsOff() below.
    m_footer = new QVBoxLayout(footer);
    m_footer->setContentsMargins(dpi(14), dpi(12), dpi(14), dpi(14));
    m_footer->setSpacing(dpi(10));
    billColumn->addWidget(footer);
    // The stretch of 2 against 1 for the search column gives the bill about two thirds of the
    // width, as far as the minimum widths allow.
    root->addWidget(bill, 2);

    auto* divider = new SimpleSellBox(T::line, T::clearOf(T::line), 0);
    divider->setFixedWidth(1);
    root->addWidget(divider);

    // The search column.
    auto* find = new SimpleSellBox(T::white, T::clearOf(T::white), 0);
    find->setObjectName(QStringLiteral("simpleSellSearchColumn"));
    auto* findColumn = new QVBoxLayout(find);
    findColumn->setContentsMargins(dpi(14), dpi(12), dpi(14), dpi(12));
    findColumn->setSpacing(dpi(8));
    auto* head = new QHBoxLayout;
    head->setSpacing(dpi(8));
    m_search = new SellSearchField;
    m_search->setObjectName(QStringLiteral("simpleSellSearch"));
    m_search->setHint(QStringLiteral("اسم المادة أو الباركود"));
    m_search->setFixedHeight(dpi(58));
    m_search->edit()->setObjectName(QStringLiteral("simpleSellSearchEdit"));
    head->addWidget(m_search, 1);
    // Created once and kept; show() only switches its visibility.
    m_clear = simpleSellIconKey(
        PosIcon::close, T::muted, QSize(40, 40), [this] { clearSearch(); },
        QStringLiteral("simpleSellSearchClear"));
    head->addWidget(m_clear);
    if (const auto factory = kitsSimpleButtonFactory()) {
        // Two things may be absent: the factory itself, and the button it returns. Either way the
        // search row simply has no kits button.
        if (QWidget* kits = factory(container, find))
            head->addWidget(kits, 0, Qt::AlignVCenter);
    }
    findColumn->addLayout(head);
    auto* hintRow = new QHBoxLayout;
    hintRow->setSpacing(dpi(6));
    hintRow->addWidget(new Ic(PosIcon::alert, 13, T::muted));
    hintRow->addWidget(new TextBlock(QStringLiteral("الماسح يضيف مباشرة · Enter يضيف أول نتيجة"),
                                     AppText::sans(11.5).withColor(T::muted)),
                       1);
    findColumn->addLayout(hintRow);

    m_resultsStack = new QStackedWidget;
    m_resultsStack->setObjectName(QStringLiteral("simpleSellResultsArea"));
    m_findEmpty = new QWidget;
    m_findEmpty->setObjectName(QStringLiteral("simpleSellFindEmpty"));
    auto* findEmpty = new QVBoxLayout(m_findEmpty);
    findEmpty->addStretch(1);
    findEmpty->addWidget(new Ic(PosIcon::search, 44, T::thumbHover), 0, Qt::AlignHCenter);
    for (const QString& line :
         {QStringLiteral("اكتب حرفين من اسم المادة"), QStringLiteral("أو امسح الباركود")}) {
        auto* text = new TextBlock(line, AppText::sans(13).withWeight(600).withColor(T::muted));
        text->setAlign(TextBlock::Align::center);
        findEmpty->addWidget(text);
    }
    findEmpty->addStretch(2);
    m_resultsStack->addWidget(m_findEmpty);
    m_loading = new LoadingPane(48);
    m_loading->setObjectName(QStringLiteral("simpleSellLoading"));
    m_resultsStack->addWidget(m_loading);
    m_noResults = new QWidget;
    m_noResults->setObjectName(QStringLiteral("simpleSellNoResults"));
    auto* none = new QVBoxLayout(m_noResults);
    none->addStretch(1);
    auto* noneText = new TextBlock(QStringLiteral("لا توجد نتائج مطابقة"),
                                   AppText::sans(13).withWeight(600).withColor(T::muted));
    noneText->setAlign(TextBlock::Align::center);
    none->addWidget(noneText);
    none->addStretch(2);
    m_resultsStack->addWidget(m_noResults);
    m_resultsScroll = new QScrollArea;
    m_resultsScroll->setObjectName(QStringLiteral("simpleSellResults"));
    m_resultsScroll->setFrameShape(QFrame::NoFrame);
    m_resultsScroll->setWidgetResizable(true);
    m_resultsScroll->setFocusPolicy(Qt::NoFocus);
    m_resultsScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* resultsBox = new QWidget;
    auto* resultsColumn = new QVBoxLayout(resultsBox);
    resultsColumn->setContentsMargins(0, 0, 0, 0);
    // Nested for the same reason as the bill lines: the rows can be cleared while the trailing
    // stretch stays in place.
    m_results = new QVBoxLayout;
    m_results->setSpacing(dpi(7));
    resultsColumn->addLayout(m_results);
    resultsColumn->addStretch(1);
    m_resultsScroll->setWidget(resultsBox);
    resultsBox->setAutoFillBackground(false);
    m_resultsScroll->viewport()->setAutoFillBackground(false);
    m_resultsStack->addWidget(m_resultsScroll);
    findColumn->addWidget(m_resultsStack, 1);
    root->addWidget(find, 1);

    // Typing travels one way, from the field to the holder's query; the results come back through
    // the changed signal. Enter takes its own path, since it adds a product and does not alter the
    // query here.
    connect(m_search->edit(), &FormattedLineEdit::settledTextChanged, this,
            [this](const QString& text) { m_view->setQuery(text); });
    connect(m_search->edit(), &QLineEdit::returnPressed, this, [this] { submitSearch(); });

    // Over the whole screen: the last scan, a prescription or controlled
    // product just added, and the kit just added.
    new ScanToast(container, this);
    new DispenseToast(container, this);
    if (const auto factory = kitToastFactory())
        m_kitToast = factory(container, this);
    if (m_kitToast)
        m_kitToast->raise();
    // They rest below the search field; the snack bars keep off the total and
    // the checkout button.
    restToastsBelow(this, m_search);
    keepSnackBarsOff(footer);

    // Created before the first show(), because windowWidth() asks it for the layout and both the
    // lines and the footer depend on that width.
    m_watch = new LayoutWatch(this, [this](const PosLayout&) { show(m_view->state()); });
    connect(m_view, &StateHolderBase::changed, this, [this] { show(m_view->state()); });
    show(m_view->state());
    setFocusProxy(m_search->edit());
    QPointer<QWidget> edit(m_search->edit());
    // Postponed to the next event loop turn, because the screen is usually not yet visible while
    // it is being constructed. The guarded pointer covers the field being destroyed before then.
    QTimer::singleShot(0, this, [edit] {
        if (edit)
            edit->setFocus(Qt::OtherFocusReason);
    });
}

SimpleSellScreen::~SimpleSellScreen() = default;

FormattedLineEdit* SimpleSellScreen::searchEdit() const {
    return m_search->edit();
}

// The fraction is cut off: 1279.6 gives 1279. Row widths and the place of the payment choice are
// both decided from this value, so they agree within one build.
int SimpleSellScreen::windowWidth() const {
    return static_cast<int>(m_watch->layout().width());
}

void SimpleSellScreen::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), T::page);
}

// Draws the whole state in one pass, whatever part of it changed. The search field is deliberately
// left standing, because replacing it would lose the caret and the text being typed.
void SimpleSellScreen::show(const SimpleSellView& view) {
    // Rebuilt parts take the keyboard focus back by name.
    QWidget* focused = focusWidget();
    // The name is copied now, as the widget itself may not survive the rebuild. The search field
    // is left out because it stays in place and needs no help to keep its focus.
    const QString focusName = focused && isAncestorOf(focused) && focused != m_search->edit()
                                  ? focused->objectName()
                                  : QString();

    rebuildHeader(view);
    rebuildLines(view);
    rebuildFooter(view);
    rebuildResults(view);
    // Written only when the texts differ, since setText() moves the caret to the end. While
    // someone types in the middle of a word the two normally match, and the caret stays put.
    if (m_search->edit()->text() != view.query)
        m_search->edit()->setText(view.query);
    m_clear->setVisible(view.showClear);

    // Last, because the rebuilt parts with that name have to exist first.
    refocusNamed(this, focusName);
}

// Replaces the tabs and the tail of the header. The strip and its scroll position are kept, so a
// rebuild with the same bills leaves the view where the user dragged it.
void SimpleSellScreen::rebuildHeader(const SimpleSellView& view) {
    emptyRebuiltLayout(m_tabs);
    QWidget* activeTab = nullptr;
    QString activeId;
    for (const SimpleSellTab& tab : view.tabs) {
        // Copied for the callbacks, which run long after the view passed in may be gone. The
        // bill's id identifies the tab, while its number is used only in the object names.
        const QString id = tab.id;
        SimpleSellSurface::Look look =
            tab.active ? SimpleSellSurface::Look{T::brand, T::brand, T::brandDeep, T::brandDeep, 12}
                       : simpleSellPlainLook(12);
        auto* button = new SimpleSellSurface(look, [this, id] { m_view->switchTo(id); });
        button->setObjectName(QStringLiteral("simpleSellTab_") + QString::number(tab.number));
        button->setProperty("billId", id);
        button->setFixedHeight(dpi(44));
        auto* h = new QHBoxLayout(button);
        h->setContentsMargins(dpi(12), 0, dpi(tab.closable ? 6 : 12), 0);
        h->setSpacing(dpi(6));
        const QColor ink = tab.active ? T::white : T::ink2;
        h->addWidget(new Ic(PosIcon::cart, 16, ink));
        auto* label = new TextBlock(tab.label, AppText::sans(13).withWeight(700).withColor(ink));
        label->setObjectName(QStringLiteral("simpleSellTabLabel"));
        label->setSingleLine(true);
        h->addWidget(label);
        if (!tab.unitsText.isEmpty()) {
            auto* units =
                new TextBlock(tab.unitsText, AppText::mono(12).withWeight(800).withColor(ink));
            units->setObjectName(QStringLiteral("simpleSellTabUnits"));
            units->setSingleLine(true);
            h->addWidget(units);
        }
        if (tab.closable) {
            // Clear at rest, so only the cross shows. The hover fill follows the tab: a deeper
            // brand tone on the active one, a soft grey role on the others.
            auto* close = new SimpleSellSurface(
                {T::clearOf(T::white), T::clearOf(T::white), tab.active ? T::brandDeep : T::soft,
                 T::clearOf(T::white), 6},
                [this, id] { askClose(id); });
            close->setObjectName(QStringLiteral("simpleSellTabClose_") +
                                 QString::number(tab.number));
            close->setTip(QStringLiteral("إغلاق الفاتورة"));
            close->setFixedSize(dpi(20), dpi(20));
            auto* c = new QHBoxLayout(close);
            c->setContentsMargins(0, 0, 0, 0);
            c->addWidget(new Ic(PosIcon::close, 12, ink), 0, Qt::AlignCenter);
            h->addWidget(close);
        }
        m_tabs->addWidget(button);
        if (tab.active) {
            activeTab = button;
            activeId = id;
        }
    }
    m_tabs->addStretch(1);
    // These tabs are new objects without the drag filter, so they must be watched again after each
    // build, once they have been added.
    m_stripDrag->watch(m_strip->widget());
    const int count = static_cast<int>(view.tabs.size());
    // Scrolls only when another bill became active or the number of bills changed. Changing a
    // quantity rebuilds the tabs too, and must not pull the strip away from where the user left
    // it.
    if (activeTab && (activeId != m_shownActiveId || count != m_shownBillCount)) {
        QPointer<QWidget> target(activeTab);
        // The new tabs have no final positions until the layout has run, so the scroll waits one
        // turn. Another rebuild may delete the tab before then, which the guarded pointer reveals.
        QTimer::singleShot(0, this, [this, target] {
            if (!target || !m_strip->isVisible())
                return;
            // Where centring the tab would leave the strip, reached over 180 ms.
            QScrollBar* bar = m_strip->horizontalScrollBar();
            const int from = bar->value();
            // Half of the free width on each side centres the tab: a 600 px viewport and a 120 px
            // tab give a margin of 240. A tab wider than the viewport gives 0 rather than a
            // negative margin.
            const int margin = std::max(0, (m_strip->viewport()->width() - target->width()) / 2);
            m_strip->ensureWidgetVisible(target, margin, 0);
            const int to = bar->value();
            // ensureWidgetVisible() jumps straight to the target, so it serves only to find the
            // end value. The bar is put back before anything is painted, and the glide then covers
            // the distance.
            bar->setValue(from);
            if (to != from)
                simpleSellGlide(bar, to, 180);
        });
    }
    // Remembered for the comparison in the next build, so they are updated even when no scroll was
    // needed.
    m_shownActiveId = activeId;
    m_shownBillCount = count;

    emptyRebuiltLayout(m_headerTail);
    // When no further bill may be opened, the key stays in place with muted ink and an empty
    // callback, and its tip is set through setToolTip() instead of setTip().
    auto* plus =
        simpleSellIconKey(PosIcon::plus, view.canAddBill ? T::brandDeep : T::muted, QSize(44, 44),
                          view.canAddBill ? std::function<void()>([this] { m_view->openBill(); })
                                          : std::function<void()>(),
                          QStringLiteral("simpleSellNewBill"));
    if (view.canAddBill)
        plus->setTip(view.newBillTip);
    else
        plus->setToolTip(view.newBillTip);
    plus->setProperty("tip", view.newBillTip);
    m_headerTail->addWidget(plus);
    // The name is optional, and without it the role is not shown either. Its width is capped at
    // 150 units so that a long name does not take the room of the tabs.
    if (view.profileName) {
        auto* chip = new SimpleSellBox(T::soft, T::line, 12);
        chip->setObjectName(QStringLiteral("simpleSellProfile"));
        auto* h = new QHBoxLayout(chip);
        h->setContentsMargins(dpi(10), dpi(4), dpi(10), dpi(4));
        h->setSpacing(dpi(6));
        h->addWidget(new Ic(PosIcon::user, 16, T::ink2));
        auto* texts = new QVBoxLayout;
        texts->setSpacing(0);
        auto* name =
            new TextBlock(*view.profileName, AppText::sans(12).withWeight(700).withColor(T::ink));
        name->setSingleLine(true);
        name->setMaximumWidth(dpi(150));
        texts->addWidget(name);
        auto* role = new TextBlock(view.roleLabel, AppText::sans(10.5).withColor(T::muted));
        role->setObjectName(QStringLiteral("simpleSellRole"));
        role->setSingleLine(true);
        texts->addWidget(role);
        h->addLayout(texts);
        m_headerTail->addWidget(chip);
    }
    auto* home = new PageButton(
        {QStringLiteral("الرئيسية"), PosIcon::chevL, [this] { goHome(); }, Tone::plain});
    home->setObjectName(QStringLiteral("simpleSellHome"));
    m_headerTail->addWidget(home);
}

// Rebuilds one row per line and carries three things across: the keyboard focus, the highlighted
// product and a pending request to scroll to the end.
void SimpleSellScreen::rebuildLines(const SimpleSellView& view) {
    // A part of a line that had the focus (its level switch, say) hands it
    // to the part of the same name in the rebuilt line.
    QString focusedName;
    if (QWidget* focused = QApplication::focusWidget();
        focused && m_linesScroll->isAncestorOf(focused))
        focusedName = focused->objectName();
    emptyRebuiltLayout(m_lines);
    // An empty bill shows the hint pane and stops here, so a reveal requested before the first
    // product appears stays pending until a build that has lines.
    if (view.empty) {
        m_linesStack->setCurrentWidget(m_blank);
        m_lineCount = 0;
        return;
    }
    m_linesStack->setCurrentWidget(m_linesScroll);
    // Worked out once for all rows, so that the chips and totals of the lines have equal widths
    // and stand in columns.
    const SimpleRowMetrics metrics = simple_sell_view::rowMetrics(windowWidth());
    QString flashed;
    for (const SimpleSellLine& line : view.lines) {
        const QString id = line.productId;
        auto* row = new SimpleSellBox(line.flashed ? T::brandSoft : T::white,
                                      line.flashed ? T::brand : T::line, 14);
        row->setObjectName(QStringLiteral("simpleSellLine_") + id);
        row->setProperty("flashed", line.flashed);
        // Fades only when the highlight changed since the last build. If A was lit and now B is, A
        // compares false with true and fades out, B compares true with false and fades in, and C
        // compares false with false and stays as drawn.
        if (line.flashed != (m_flashShown == id))
            simpleSellFade(row, line.flashed);
        if (line.flashed)
            flashed = id;
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(dpi(12), dpi(10), dpi(12), dpi(10));
        h->setSpacing(dpi(10));

        auto* names = new QVBoxLayout;
        names->setSpacing(dpi(5));
        auto* name =
            new ProductName(line.productName, AppText::sans(14).withWeight(800).withColor(T::ink),
                            2, TextBlock::Align::end);
        name->setObjectName(QStringLiteral("simpleSellLineName"));
        names->addWidget(name);
        auto* badgesBox = new QWidget;
        auto* badges = new FlowLayout(badgesBox, 7, 4);
        // The badges are independent of each other: each is added only when its flag or optional
        // text is present, so a plain product leaves the row empty.
        if (line.prescription || line.controlled)
            badges->addWidget(new DispenseBadges(line.prescription, line.controlled));
        if (line.stockText) {
            auto* stock = simpleSellStockPill(*line.stockText, line.stockLevel);
            stock->setObjectName(QStringLiteral("simpleSellLineStock"));
            badges->addWidget(stock);
        }
        if (line.expiryText) {
            auto* expiry = new SimpleSellBox(T::dangerSoft, T::clearOf(T::white), 6);
            expiry->setObjectName(QStringLiteral("simpleSellLineExpiry"));
            expiry->setFixedHeight(dpi(18));
            auto* e = new QHBoxLayout(expiry);
            e->setContentsMargins(dpi(6), 0, dpi(6), 0);
            e->setSpacing(dpi(3));
            e->addWidget(new Ic(PosIcon::alert, 11, T::dangerDeep));
            auto* date = new TextBlock(
                *line.expiryText, AppText::mono(10.5).withWeight(800).withColor(T::dangerDeep));
            date->setLtr(true);
            e->addWidget(date);
            badges->addWidget(expiry);
        }
        if (line.costText) {
            auto* cost = new TextBlock(*line.costText, AppText::sans(10.5).withColor(T::muted));
            cost->setObjectName(QStringLiteral("simpleSellLineCost"));
            badges->addWidget(cost);
        }
        names->addWidget(badgesBox);
        h->addLayout(names, 1);

        auto* steps = new QVBoxLayout;
        steps->setSpacing(dpi(4));
        // The keys pass only the product id and change nothing on screen themselves. The new
        // quantity appears when the holder reports its change and the row is rebuilt.
        steps->addWidget(simpleSellStepKey(
            QStringLiteral("+"), [this, id] { m_view->increment(id); },
            QStringLiteral("simpleSellPlus_") + id));
        steps->addWidget(simpleSellStepKey(
            QString(simpleSellMinus), [this, id] { m_view->decrement(id); },
            QStringLiteral("simpleSellMinus_") + id));
        h->addLayout(steps);

        if (line.showUnitSwitch) {
            UnitSwitch::Options options;
            options.pack = line.pack;
            options.level = line.level;
            // The chosen level goes to the holder with the product id. The rebuild that follows
            // replaces this switch, which is why the focus is handed on by name further down.
            options.onChanged = [this, id](PackLevel level) { m_view->setLevel(id, level); };
            auto* unit = new UnitSwitch(options);
            unit->setObjectName(QStringLiteral("simpleSellUnit_") + id);
            h->addWidget(unit);
        }
        // The quantity and the price chips share openPad(), whose flag picks the pad: false for
        // the quantity, true for the price. The quantity chip never uses the alert look.
        h->addWidget(simpleSellChip(
            line.qtyLabel, line.qtyText, false, metrics, [this, id] { openPad(id, false); },
            QStringLiteral("simpleSellQty_") + id));
        if (line.showPriceChip)
            h->addWidget(simpleSellChip(
                line.priceLabel, line.priceText, line.priceAlert, metrics,
                [this, id] { openPad(id, true); }, QStringLiteral("simpleSellPrice_") + id));

        auto* totalBox = new QWidget;
        totalBox->setObjectName(QStringLiteral("simpleSellLineTotalColumn"));
        // A fixed width, so totals with different numbers of digits do not push the chips of their
        // row out of line with the others.
        totalBox->setFixedWidth(dpi(metrics.totalWidth));
        auto* totals = new QVBoxLayout(totalBox);
        totals->setContentsMargins(0, 0, 0, 0);
        totals->setSpacing(0);
        auto* total =
            new TextBlock(line.totalText, AppText::mono(19).withWeight(800).withColor(T::brand));
        total->setObjectName(QStringLiteral("simpleSellLineTotal_") + id);
        total->setLtr(true);
        total->setSingleLine(true);
        total->setAlign(TextBlock::Align::center);
        totals->addWidget(total);
        auto* profit = new TextBlock(line.profitText, AppText::sans(11).withWeight(600).withColor(
                                                          roleOf(line.profitTone).base));
        profit->setObjectName(QStringLiteral("simpleSellLineProfit"));
        profit->setSingleLine(true);
        profit->setAlign(TextBlock::Align::center);
        totals->addWidget(profit);
        h->addWidget(totalBox);

        auto* remove = simpleSellIconKey(
            PosIcon::close, T::danger, QSize(44, 44), [this, id] { m_view->remove(id); },
            QStringLiteral("simpleSellDelete_") + id);
        remove->setTip(QStringLiteral("حذف السطر"));
        h->addWidget(remove);
        m_lines->addWidget(row);
    }
    m_lineCount = static_cast<int>(view.lines.size());
    // Left empty when no line is lit, so the next highlighted product fades in even if it is the
    // same one as before.
    m_flashShown = flashed;
    if (!focusedName.isEmpty()) {
        // The interactive parts carry the product id in their names, so the focus can only go to
        // the same product's part. If that line was removed, nothing matches and the focus is not
        // moved here.
        for (QWidget* part : m_linesScroll->widget()->findChildren<QWidget*>(focusedName)) {
            if (!part->isHidden()) {
                part->setFocus(Qt::OtherFocusReason);
                break;
            }
        }
    }
    // The request is used up by the first build that sees it, so later changes to a quantity or
    // price do not scroll the list.
    if (m_revealLine) {
        m_revealLine = false;
        QTimer::singleShot(0, this, [this] {
            if (m_linesScroll->isVisible()) {
                // The maximum is read inside the delayed call: before the layout has run, the bar
                // still has the range of the old rows and the glide would stop short of the new
                // line.
                QScrollBar* bar = m_linesScroll->verticalScrollBar();
                simpleSellGlide(bar, bar->maximum(), 220);
            }
        });
    }
}

// Rebuilds the customer and payment choices, the summary and the create button, in that order from
// the top. The window width decides whether the first two share a row.
void SimpleSellScreen::rebuildFooter(const SimpleSellView& view) {
    emptyRebuiltLayout(m_footer);
    const int width = windowWidth();

    auto* partyRow = new QHBoxLayout;
    partyRow->setSpacing(dpi(10));
    auto* partyCash = new PageChip(
        {QStringLiteral("نقد"), !view.partyIsCustomer, [this] { m_view->chooseCash(); }});
    partyCash->setObjectName(QStringLiteral("simpleSellPartyCash"));
    // Unlike the cash chip, this one changes nothing directly: it opens the picker, and the chip
    // turns active only once the holder's state says that a customer is chosen.
    auto* partyCustomer =
        new PageChip({QStringLiteral("عميل"), view.partyIsCustomer, [this] { pickCustomer(); }});
    partyCustomer->setObjectName(QStringLiteral("simpleSellPartyCustomer"));
    partyRow->addWidget(simpleSellSegment({partyCash, partyCustomer}));

    SimpleSellSurface::Look fieldLook =
        view.partyWarn
            ? SimpleSellSurface::Look{T::orangeSoft, T::orange, T::orangeSoft, T::orangeDeep, 12}
            : simpleSellPlainLook(12);
    // A second way to the same picker, over the whole width of the field. The warning look
    // recolours the border, fill, icon and text together.
    auto* field = new SimpleSellSurface(fieldLook, [this] { pickCustomer(); });
    field->setObjectName(QStringLiteral("simpleSellPartyField"));
    field->setMinimumHeight(dpi(40));
    auto* f = new QHBoxLayout(field);
    f->setContentsMargins(dpi(12), dpi(6), dpi(12), dpi(6));
    f->setSpacing(dpi(8));
    const QColor fieldInk = view.partyWarn ? T::noteWarnInk : T::ink2;
    f->addWidget(new Ic(view.partyHasName ? PosIcon::user : PosIcon::cash, 16, fieldInk));
    auto* fieldText =
        new TextBlock(view.partyText, AppText::sans(13).withWeight(700).withColor(fieldInk));
    fieldText->setObjectName(QStringLiteral("simpleSellPartyText"));
    fieldText->setSingleLine(true);
    f->addWidget(fieldText, 1);
    partyRow->addWidget(field, 1);

    auto* payCash = new PageChip({QStringLiteral("نقد"),
                                  !view.credit,
                                  [this] { m_view->setCredit(false); },
                                  {},
                                  PosIcon::wallet});
    payCash->setObjectName(QStringLiteral("simpleSellPayCash"));
    auto* payCredit = new PageChip({QStringLiteral("آجل"),
                                    view.credit,
                                    [this] { m_view->setCredit(true); },
                                    {},
                                    PosIcon::calendar});
    payCredit->setObjectName(QStringLiteral("simpleSellPayCredit"));
    QWidget* payment = simpleSellSegment({payCash, payCredit});
    payment->setObjectName(QStringLiteral("simpleSellPayment"));
    // Depends on the width alone, so the choice is made again on each build and follows a resized
    // window.
    const bool ownRow = simple_sell_view::paymentOnOwnRow(width);
    payment->setProperty("ownRow", ownRow);
    if (!ownRow)
        partyRow->addWidget(payment);
    m_footer->addLayout(partyRow);
    // Added after the party row, as the order of adding is the order from top to bottom. The
    // widget has no parent until one of the two branches places it.
    if (ownRow)
        m_footer->addWidget(payment);

    auto* summary = new SimpleSellBox(T::page, T::line, 12);
    summary->setObjectName(QStringLiteral("simpleSellSummary"));
    auto* s = new QHBoxLayout(summary);
    s->setContentsMargins(dpi(14), dpi(8), dpi(14), dpi(8));
    s->setSpacing(dpi(10));
    auto* count =
        new TextBlock(view.summaryCount, AppText::sans(13).withWeight(700).withColor(T::ink2));
    count->setObjectName(QStringLiteral("simpleSellSummaryCount"));
    count->setSingleLine(true);
    s->addWidget(count);
    // Without a discount neither the icon nor the text is made, so the summary shows no zero
    // amount.
    if (view.summaryDiscount) {
        s->addWidget(new Ic(PosIcon::percent, 14, T::danger));
        auto* discount = new TextBlock(*view.summaryDiscount,
                                       AppText::sans(13).withWeight(700).withColor(T::danger));
        discount->setObjectName(QStringLiteral("simpleSellSummaryDiscount"));
        discount->setSingleLine(true);
        s->addWidget(discount);
    }
    s->addStretch(1);
    auto* total = new TextBlock(view.totalText + QStringLiteral(" د.ع"),
                                AppText::mono(24).withWeight(800).withColor(T::greenDark));
    total->setObjectName(QStringLiteral("simpleSellTotal"));
    total->setLtr(true);
    total->setSingleLine(true);
    s->addWidget(total);
    m_footer->addWidget(summary);

    // Three states are drawn: ready and posting share the brand colours, while a bill that cannot
    // be created gets a flat grey look whose hover colours equal its resting ones.
    SimpleSellSurface::Look createLook =
        view.createEnabled || view.posting
            ? SimpleSellSurface::Look{T::brand, T::brand, T::brandDeep, T::brandDeep, 14}
            : SimpleSellSurface::Look{T::soft, T::line, T::soft, T::line, 14};
    auto* createButton = new SimpleSellSurface(
        createLook,
        view.createEnabled ? std::function<void()>([this] { create(); }) : std::function<void()>());
    createButton->setObjectName(QStringLiteral("simpleSellCreate"));
    createButton->setFixedHeight(dpi(62));
    auto* c = new QHBoxLayout(createButton);
    c->setContentsMargins(dpi(16), 0, dpi(16), 0);
    c->setSpacing(dpi(8));
    c->addStretch(1);
    // The spinner takes the place of both icon and text. The button's fixed height keeps the
    // footer from jumping when it appears.
    if (view.posting) {
        auto* spinner = new PosSpinner(T::white, 2.6, 22);
        spinner->setObjectName(QStringLiteral("simpleSellCreateSpinner"));
        c->addWidget(spinner);
    } else {
        const QColor ink = view.createEnabled ? T::white : T::muted;
        c->addWidget(new Ic(PosIcon::check, 20, ink), 0, Qt::AlignVCenter);
        c->addWidget(new TextBlock(QStringLiteral("إنشاء الفاتورة"),
                                   AppText::sans(16).withWeight(800).withColor(ink)),
                     0, Qt::AlignVCenter);
    }
    c->addStretch(1);
    m_footer->addWidget(createButton);
}

// The old rows are cleared before the stage is looked at, so a hidden list keeps no rows from an
// earlier query. Only the list stage goes on to build new ones.
void SimpleSellScreen::rebuildResults(const SimpleSellView& view) {
    emptyRebuiltLayout(m_results);
    switch (view.results) {
        case SimpleSellView::Results::hint:
            m_resultsStack->setCurrentWidget(m_findEmpty);
            return;
        case SimpleSellView::Results::loading:
            m_resultsStack->setCurrentWidget(m_loading);
            return;
        case SimpleSellView::Results::none:
            m_resultsStack->setCurrentWidget(m_noResults);
            return;
        case SimpleSellView::Results::list:
            break;
    }
    m_resultsStack->setCurrentWidget(m_resultsScroll);
    for (const SimpleSellResult& result : view.resultRows) {
        const QString id = result.productId;
        // The whole row is the button. It goes through add() and not straight to the holder, so
        // that the bill scrolls to the new line and the search gets the focus back.
        auto* row = new SimpleSellSurface(simpleSellPlainLook(12), [this, id] { add(id); });
        row->setObjectName(QStringLiteral("simpleSellResult_") + id);
        row->setMinimumHeight(dpi(64));
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(dpi(10), dpi(8), dpi(10), dpi(8));
        h->setSpacing(dpi(10));
        auto* tile = new SimpleSellBox(T::brandSoft, T::clearOf(T::white), 10);
        // A fixed square, so the names start at the same place whatever glyph the product's form
        // has.
        tile->setFixedSize(dpi(42), dpi(42));
        auto* t = new QHBoxLayout(tile);
        t->setContentsMargins(0, 0, 0, 0);
        t->addWidget(new FormGlyph(result.form, 24, T::brand), 0, Qt::AlignCenter);
        h->addWidget(tile);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(dpi(4));
        auto* name =
            new ProductName(result.name, AppText::sans(13.5).withWeight(700).withColor(T::ink), 1,
                            TextBlock::Align::end);
        texts->addWidget(name);
        auto* badges = new QHBoxLayout;
        badges->setSpacing(dpi(6));
        if (result.prescription || result.controlled)
            badges->addWidget(new DispenseBadges(result.prescription, result.controlled));
        badges->addWidget(simpleSellStockPill(result.stockText, result.stockLevel));
        if (result.expiryText) {
            auto* expiry =
                new CataloguePill(*result.expiryText, T::dangerDeep, T::dangerSoft, false, 10.5);
            expiry->setFixedHeight(dpi(18));
            badges->addWidget(expiry);
        }
        // Takes up the spare width, so the badges keep their natural size and gather at the
        // leading edge.
        badges->addStretch(1);
        texts->addLayout(badges);
        h->addLayout(texts, 1);
        auto* price =
            new TextBlock(result.priceText, AppText::mono(15).withWeight(800).withColor(T::brand));
        price->setLtr(true);
        price->setSingleLine(true);
        h->addWidget(price);
        m_results->addWidget(row);
    }
}

void SimpleSellScreen::add(const QString& productId) {
    // Set before the call, because the holder may report its change, and so rebuild the lines,
    // before add() returns. Set afterwards, the flag would wait for some later and unrelated
    // rebuild.
    m_revealLine = true;
    m_view->add(productId);
    // Back to the search for the next product.
    m_search->edit()->setFocus(Qt::OtherFocusReason);
}

void SimpleSellScreen::submitSearch() {
    // With a hint, a loading pane or no matches on show there is no first result to add, so Enter
    // does nothing and the text stays for correction.
    if (m_view->state().results != SimpleSellView::Results::list)
        return;
    m_revealLine = true;
    // Nothing was added, so the request is withdrawn; left standing, it would scroll the bill at
    // the next change of any kind.
    if (!m_view->submit())
        m_revealLine = false;
    m_search->edit()->setFocus(Qt::OtherFocusReason);
}

void SimpleSellScreen::clearSearch() {
    // The query is emptied in the holder directly, without relying on the field's own signal, and
    // the field is cleared as well so that both agree.
    m_view->setQuery(QString());
    m_search->edit()->clear();
    m_search->edit()->setFocus(Qt::OtherFocusReason);
}

void SimpleSellScreen::askClose(const QString& billId) {
    // A bill with lines is closed only after the same question as the full
    // mode's tabs ask.
    m_view->closeBillWhenSure(billId, confirmCloseBill(this, m_view->billOf(billId)));
}

void SimpleSellScreen::pickCustomer() {
    // The picker answers through a callback, possibly after this screen was closed, so the screen
    // is held by a guarded pointer. The choice is passed on as it came, including an empty one,
    // and the holder decides what that means.
    QPointer<SimpleSellScreen> self(this);
    showCustomerPicker(this, m_container, [self](std::optional<CustomerChoice> choice) {
        if (self)
            self->m_view->applyCustomer(choice);
    });
}

void SimpleSellScreen::openPad(const QString& productId, bool price) {
    // The pad gets the product id and the container, not the line itself, so nothing here keeps a
    // reference to a row that a rebuild may replace.
    showNumberPad(this, m_container, price ? PadMode::price : PadMode::qty, productId);
}

void SimpleSellScreen::create() {
    // The screen keeps no posting flag of its own; the spinner and the disabled callback come from
    // the holder's state at the next show().
    submitSale(m_container, this);
}

void SimpleSellScreen::goHome() {
    // The action may be unset, in which case the home button does nothing.
    if (const HomeAction action = homeAction())
        action(this, m_container);
}

}  // namespace velora
