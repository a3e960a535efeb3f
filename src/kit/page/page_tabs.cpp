/*
 * Builds a row of tabs on a track and, on phones, moves that track into a scroll area. A tap is
 * passed to the owner's callback and changes nothing here; the owner answers with setValue, which
 * selects the matching tab and starts its fade. The tabs derive fill, label colour and shadow from
 * one selection amount between 0 and 1, so these change together. The track and its tabs live on
 * while place moves them in and out of the scroll area.
 */
#include "kit/page/page_tabs.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollBar>

#include <cmath>

#include "kit/page/layout_watch_p.h"
#include "kit/page/page_paint_p.h"
#include "kit/theme/colour_roles.h"
#include "kit/theme/display_scale.h"
#include "kit/theme/shadow_painter.h"

namespace velora {

namespace {

constexpr qreal kTrackRadius = 11;
constexpr qreal kTrackPad = 4;
constexpr qreal kTabGap = 2;
constexpr qreal kPageTabsPadV = 7;
constexpr qreal kPageTabsRadius = 8;
constexpr qreal kRound = 999;

qreal padH(bool pill) {
    return pill ? 11 : 14;
}

QList<BoxShadow> raisedShadow() {
    return {BoxShadow{T::withAlpha(T::shadowBase, T::shadowAlphaLight), QPointF(0, 1), 2, 0},
            BoxShadow{T::withAlpha(T::shadowBase, T::shadowAlphaFaint), QPointF(0, 1), 1, 0}};
}

// The grey track behind the tabs.
class TabsTrack : public QWidget {
public:
    TabsTrack(bool pill, QWidget* parent) : QWidget(parent), m_pill(pill) {
        setObjectName(QStringLiteral("pageTabsTrack"));
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(dpMargins(kTrackPad, kTrackPad, kTrackPad, kTrackPad));
        row->setSpacing(dpi(kTabGap));
        // Ties the track to its layout's size hint, so it is as wide as its tabs need and can be
        // wider than the view it scrolls in.
        row->setSizeConstraint(QLayout::SetFixedSize);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        paintRoundedBox(p, QRectF(rect()), m_pill ? dp(kRound) : dp(kTrackRadius), T::page);
    }

private:
    bool m_pill;
};

}  // namespace

PageTab::PageTab(QVariant value, QString label, Tone tone, bool pill, QWidget* parent)
    : HoverButton(parent),
      m_value(std::move(value)),
      m_label(std::move(label)),
      m_tone(tone),
      m_pill(pill) {
    setObjectName(QStringLiteral("pageTab"));
    setAccessibleName(m_label);
    setFocusRadius(pill ? 18 : kPageTabsRadius);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_selectTween.setDuration(kTweenMs);
    m_selectTween.setStartValue(0.0);
    m_selectTween.setEndValue(1.0);
    // The tween holds no state of its own for painting; its ticks ask for a repaint, which reads
    // selection().
    connect(&m_selectTween, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

void PageTab::setSelected(bool selected) {
    // Without this, setting the same value again would restart the fade.
    if (selected == m_selected) {
        return;
    }
    m_selected = selected;
    // A start from the stopped state begins at the end that suits the direction: 0 up to 1 when
    // selected, 1 down to 0 when deselected.
    m_selectTween.stop();
    m_selectTween.setDirection(selected ? QAbstractAnimation::Forward
                                        : QAbstractAnimation::Backward);
    m_selectTween.start();
    update();
}

qreal PageTab::selection() const {
    // The tween's value counts just while it runs; otherwise the flag decides. That is why
    // settleAll can stop the tween midway and still show the final state.
    if (m_selectTween.state() != QAbstractAnimation::Running) {
        return m_selected ? 1.0 : 0.0;
    }
    return m_selectTween.currentValue().toReal();
}

void PageTab::settleAll() {
    if (m_selectTween.state() == QAbstractAnimation::Running) {
        m_selectTween.stop();
    }
    settle();
    update();
}

QColor PageTab::fill() const {
    // A solid track's selected tab carries a white label.
    const QColor on = m_tone == Tone::plain ? T::white : Roles::accentFill.base;
    return T::mix(T::clearOf(on), on, selection());
}

QColor PageTab::labelColor() const {
    // Hover shades the idle colour first and the selection is mixed in after it, so hover matters
    // less the further a tab is selected.
    const QColor idle = T::mix(T::muted, T::ink2, look().hover);
    const QColor on = m_tone == Tone::plain ? T::brand : T::white;
    return T::mix(idle, on, selection());
}

TextStyle PageTab::labelStyle() const {
    return AppText::sans(12.5).withWeight(m_tone == Tone::accent ? 800 : 600);
}

bool PageTab::hasShadow() const {
    // Follows the selection amount, not the flag, so a deselected tab keeps its shadow until the
    // fade ends.
    return m_tone == Tone::plain && selection() > 0;
}

QSize PageTab::sizeHint() const {
    const TextStyle style = labelStyle();
    // paintButton takes off the same padding, which leaves the label its natural width plus twice
    // kClear. Rounding up keeps a lost fraction from eliding it.
    const qreal w =
        ShapedText::naturalWidth(m_label, style) + 2 * ShapedText::kClear + 2 * dp(padH(m_pill));
    const qreal h = ShapedText::lineHeight(style) + 2 * dp(kPageTabsPadV);
    return {static_cast<int>(std::ceil(w)), static_cast<int>(std::ceil(h))};
}

QSize PageTab::minimumSizeHint() const {
    // Room for a few letters between the paddings: 2 * 11 + 24 = 46 scaled units for a pill tab,
    // 52 otherwise.
    return {dpi(2 * padH(m_pill) + 24), sizeHint().height()};
}

void PageTab::paintButton(QPainter& painter, const Look&) {
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect());
    const qreal radius = m_pill ? box.height() / 2 : dp(kPageTabsRadius);
    const qreal on = selection();
    if (hasShadow()) {
        QList<BoxShadow> shadows = raisedShadow();
        for (BoxShadow& s : shadows) {
            // raisedShadow returns a new list at each call, so the scaling does not add up over
            // repaints. Halfway through the fade an alpha of 40 becomes 20.
            s.color.setAlpha(static_cast<int>(std::lround(s.color.alpha() * on)));
        }
        paintShadows(painter, box, radius, shadows);
    }
    // Comes after the shadows, which would otherwise darken the tab itself.
    paintRoundedBox(painter, box, radius, fill());
    const QRectF inner = box.adjusted(dp(padH(m_pill)), 0, -dp(padH(m_pill)), 0);
    elidedLine(painter, m_label, labelStyle().withColor(labelColor()), inner, Qt::AlignHCenter,
               layoutDirection());
}

PageTabs::PageTabs(QVariant value, PageTabsItems items,
                   std::function<void(const QVariant&)> onChanged, Tone tone, bool pill,
                   QWidget* parent)
    : QWidget(parent), m_value(std::move(value)), m_onChanged(std::move(onChanged)), m_pill(pill) {
    setObjectName(QStringLiteral("pageTabs"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_track = new TabsTrack(pill, this);
    for (const auto& [v, label] : items) {
        auto* tab = new PageTab(v, label, tone, pill, m_track);
        // The lambda outlives `items`, so it keeps its own copy of the value.
        const QVariant tapped = v;
        tab->setOnTap([this, tapped] {
            // The selection stays as it is until setValue is called, so an owner can refuse a
            // change by doing nothing.
            if (m_onChanged) {
                m_onChanged(tapped);
            }
        });
        if (v == m_value) {
            tab->setSelected(true);
            // Ends the fade that setSelected has just begun, so the first selected tab appears at
            // once.
            tab->settleAll();
        }
        m_track->layout()->addWidget(tab);
        m_tabs.append(tab);
    }
    auto* box = new QHBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    box->addWidget(m_track, 0, Qt::AlignLeading | Qt::AlignVCenter);
    m_watch = new LayoutWatch(this, [this](const PosLayout& layout) { place(layout); });
    // Called once the track and the box layout exist, as place uses both; it applies the current
    // layout without waiting for the watch.
    place(m_watch->layout());
}

// Does not call m_onChanged, so an owner may call it from that callback without a loop. A value
// that no tab has deselects them all.
void PageTabs::setValue(const QVariant& value) {
    m_value = value;
    for (PageTab* tab : m_tabs) {
        tab->setSelected(tab->value() == value);
    }
}

PageTab* PageTabs::tab(const QVariant& value) const {
    for (PageTab* t : m_tabs) {
        if (t->value() == value) {
            return t;
        }
    }
    // Callers must expect null for a value without a tab.
    return nullptr;
}

void PageTabs::settle() {
    for (PageTab* tab : m_tabs) {
        tab->settleAll();
    }
}

void PageTabs::place(const PosLayout& layout) {
    const bool scrolls = !m_pill && layout.isPhone();
    // m_scroll doubles as the record of the present form, so a layout report that changes nothing
    // leaves the widgets alone. Pill tabs do not scroll, even on phones.
    if (scrolls == static_cast<bool>(m_scroll)) {
        return;
    }
    // The cast holds because the constructor installs a QHBoxLayout.
    auto* box = static_cast<QHBoxLayout*>(this->layout());
    if (scrolls) {
        // Taken out of the box first, since setWidget below makes the track a child of the scroll
        // area.
        box->removeWidget(m_track);
        m_scroll = new QScrollArea(this);
        m_scroll->setFocusPolicy(Qt::NoFocus);  // its contents take the focus
        m_scroll->setObjectName(QStringLiteral("pageTabsScroll"));
        m_scroll->setFrameShape(QFrame::NoFrame);
        m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_scroll->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
        // The track keeps its own size instead of being fitted to the viewport, so tabs that do
        // not fit can be scrolled to.
        m_scroll->setWidgetResizable(false);
        m_scroll->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        m_scroll->viewport()->setAutoFillBackground(false);
        m_scroll->setWidget(m_track);
        // setWidget turns the content's background filling on; the colour under
        // the scroll view shows through instead.
        m_track->setAutoFillBackground(false);
        // With both scroll bars off and no frame, the track's height is all the area needs.
        m_scroll->setFixedHeight(m_track->sizeHint().height());
        box->addWidget(m_scroll);
    } else {
        QScrollArea* scroll = m_scroll;
        m_scroll = nullptr;
        // Must come before the delete: a scroll area destroys the widget it holds, and the tabs
        // with it.
        QWidget* track = scroll->takeWidget();
        box->removeWidget(scroll);
        delete scroll;
        track->setParent(this);
        box->addWidget(track, 0, Qt::AlignLeading | Qt::AlignVCenter);
        // setParent hides a widget, so the track has to be shown again.
        track->show();
    }
}

}  // namespace velora
