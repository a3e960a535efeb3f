/*
 * Runs the phone's bottom bar: a right-to-left row of destination items that scrolls sideways and
 * can be rearranged in place. Mouse events on the items pass through eventFilter to down, moveTo
 * and up, and a long press there starts editing, with wiggling items, remove badges and an overlay
 * above the bar. While editing, changes are made to m_working and handed to m_onSave at once, not
 * when editing ends. relayout alone places the items, combining the slots from lefts with running
 * slides and the drag, while updateLooks sets their flags and rotation.
 */
#include "features/shell/presentation/phone_bar.h"

#include "core/providers/provider_container.h"
#include "core/session/session_providers.h"
#include "core/utils/async.h"
#include "core/utils/clock.h"
#include "features/navigation/presentation/destination_icon.h"
#include "features/shell/application/rail_editing.h"
#include "features/shell/application/reduced_motion.h"
#include "features/shell/presentation/rail_editor.h"
#include "features/shell/presentation/rail_parts.h"
#include "features/shell/presentation/shell_paint_p.h"
#include "kit/auth/selection_click.h"
#include "kit/icon/ic.h"
#include "kit/text/text_block.h"
#include "kit/theme/colour_roles.h"
#include "kit/theme/rounded_box.h"
#include "kit/theme/shadow_painter.h"

#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QtMath>

namespace velora {

namespace {

namespace sp = shell_paint;

// The least common multiple of 280, 300 and 340, holding 255, 238 and 210 whole swings, so the
// endless loop can restart at 0 without a jump in any item.
constexpr int kWiggleCycleMs = 71400;  // a common multiple of the three periods
constexpr qreal kLiftScale = 1.12;
// Room for the lifted item: its growth (12% of at most 84 wide, each side)
// and its shadow (offset 10, blur 24).
constexpr int kLiftBleed = 36;

QEasingCurve slideCurve() {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.2, 0.8), QPointF(0.2, 1.0), QPointF(1, 1));
    return curve;
}

// Gives neighbouring items different rhythms by their place in the row. The multiple-of-three test
// comes first, so index 2 (k = 3) gets 280 ms although 3 is odd; index 0 gets 300 and index 1 gets
// 340. The result swings between −2 and 2: index 0 starts at −2, while index 1 starts 120/340 into
// its swing, at about 1.2.
qreal wiggleAngle(int index, int elapsedMs) {
    const int k = index + 1;
    int period = 340;
    int phase = 120;
    if (k % 3 == 0) {
        period = 280;
        phase = 200;
    } else if (k % 2 == 1) {
        period = 300;
        phase = 0;
    }
    const qreal progress = qreal((elapsedMs + phase) % period) / period;
    return -2.0 * std::cos(2 * M_PI * progress);
}

// The overlay while arranging: a scrim over everything above the bar, and
// the strip with the title, the hint, "تم" and the spare destinations.
class ArrangeOverlay : public QWidget {
public:
    ArrangeOverlay(QWidget* window, RailList spares, bool full,
                   std::function<void(Destination)> add, std::function<void()> done)
        : QWidget(window), m_done(std::move(done)) {
        setObjectName(QStringLiteral("phoneBarArrange"));
        m_strip = new QWidget(this);
        m_strip->setObjectName(QStringLiteral("phoneBarStrip"));
        auto* strip = new QVBoxLayout(m_strip);
        strip->setContentsMargins(dpi(14), dpi(14), dpi(14), dpi(10));
        strip->setSpacing(0);
        auto* head = new QHBoxLayout;
        head->setSpacing(dpi(12));
        auto* texts = new QVBoxLayout;
        texts->setSpacing(dpi(2));
        texts->addWidget(new TextBlock(QStringLiteral("ترتيب الشريط"),
                                       AppText::sans(15).withWeight(800).withColor(T::ink)));
        texts->addWidget(
            new TextBlock(QStringLiteral("اسحب الأيقونة إلى مكانها، أو اضغط − لإزالتها"),
                          AppText::sans(12.5).withColor(T::muted)));
        head->addLayout(texts, 1);
        auto* doneButton = new SizedButton;
        doneButton->setObjectName(QStringLiteral("phoneBarDone"));
        doneButton->setAccessibleName(QStringLiteral("تم"));
        const TextStyle doneStyle = AppText::sans(14.5).withWeight(800).withColor(T::white);
        doneButton->setHint(QSizeF(sp::width(QStringLiteral("تم"), doneStyle) / dp(1) + 44, 42));
        doneButton->setFocusRadius(12);
        doneButton->setPainter(
            [doneStyle](QPainter& p, const QRectF& r, const HoverButton::Look& l) {
                paintRoundedBox(p, r, dp(12),
                                T::mix(Roles::accentFill.base, Roles::accentFill.strong, l.hover));
                sp::text(p, QStringLiteral("تم"), doneStyle, r, Qt::AlignCenter);
            });
        auto onDone = m_done;
        doneButton->setOnTap([onDone] { onDone(); });
        head->addWidget(doneButton, 0, Qt::AlignTop);
        strip->addLayout(head);
        if (!spares.isEmpty()) {
            strip->addSpacing(dpi(12));
            auto* section = new QWidget;
            section->setObjectName(QStringLiteral("phoneBarSpares"));
            auto* sectionColumn = new QVBoxLayout(section);
            sectionColumn->setContentsMargins(0, dpi(10), 0, 0);
            sectionColumn->setSpacing(dpi(8));
            // The 11 in this text is a literal, while full is worked out in showOverlay from
            // rail_editing::kMaxRailItems, so a change to that limit has to be made here too.
            auto* label = new TextBlock(
                full ? QStringLiteral("الشريط ممتلئ (11)") : QStringLiteral("أضف إلى الشريط"),
                AppText::sans(12).withWeight(700).withColor(T::ink2));
            label->setObjectName(QStringLiteral("phoneBarSparesLabel"));
            sectionColumn->addWidget(label);
            auto* scroll = new QScrollArea;
            scroll->setFocusPolicy(Qt::NoFocus);  // its contents take the focus
            scroll->setFrameShape(QFrame::NoFrame);
            scroll->setWidgetResizable(true);
            scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            auto* chips = new QWidget;
            auto* chipRow = new QHBoxLayout(chips);
            chipRow->setContentsMargins(0, 0, 0, dpi(4));
            chipRow->setSpacing(dpi(7));
            for (const Destination d : spares) {
                auto* chip = new SizedButton;
                chip->setObjectName(QStringLiteral("spareChip-") + destinations::name(d));
                const QString title = destinations::info(d).title;
                chip->setAccessibleName(title);
                const TextStyle style = AppText::sans(13).withWeight(700).withColor(T::ink2);
                // Two sides of 12, the 15 icon, a gap of 6, the text and 2 to spare. For a text 50
                // wide that is 97; at a scale of 1 the painter then puts the icon at 70 to 85 and
                // gives the text 11 to 65, slightly more than its own width.
                chip->setHint(QSizeF(24 + 15 + 6 + sp::width(title, style) / dp(1) + 2, 38));
                chip->setFocusRadius(11);
                const bool enabled = !full;
                chip->setPainter([=](QPainter& p, const QRectF& r, const HoverButton::Look& l) {
                    p.save();
                    if (!enabled) {
                        p.setOpacity(0.45);
                    }
                    paintRoundedBox(p, r, dp(11), T::white, T::mix(T::line, T::brand, l.hover),
                                    dp(1));
                    const qreal icon = dp(15);
                    const qreal right = r.right() - dp(12);
                    Ic::paint(p, QRectF(right - icon, r.center().y() - icon / 2, icon, icon),
                              destinationIcon(d), T::ink2);
                    sp::text(p, title, style,
                             QRectF(r.left() + dp(12) - dp(1), 0,
                                    right - icon - dp(6) - r.left() - dp(12) + dp(2), r.height()),
                             TextAlign::start, Qt::AlignVCenter);
                    p.restore();
                });
                if (enabled) {
                    chip->setOnTap([add, d] { add(d); });
                }
                chipRow->addWidget(chip);
            }
            chipRow->addStretch(1);
            scroll->setWidget(chips);
            // Set after setWidget, which turns the fill on for the widget it receives.
            chips->setAutoFillBackground(false);
            scroll->viewport()->setAutoFillBackground(false);
            scroll->setFixedHeight(dpi(42));
            sectionColumn->addWidget(scroll);
            strip->addWidget(section);
        }
        // m_strip is a plain QWidget, so its background is painted from this filter, before its
        // children paint.
        m_strip->installEventFilter(this);
        m_fade = new QGraphicsOpacityEffect(m_strip);
        m_fade->setOpacity(1);
        m_strip->setGraphicsEffect(m_fade);
    }

    // The strip rises over 220 ms: shifted down by what is left of its own
    // height and faded in.
    void enter() {
        auto* rise = new QVariantAnimation(this);
        rise->setObjectName(QStringLiteral("phoneBarStripEntry"));
        rise->setStartValue(0.0);
        rise->setEndValue(1.0);
        rise->setDuration(220);
        QEasingCurve curve(QEasingCurve::BezierSpline);
        curve.addCubicBezierSegment(QPointF(0.2, 0.85), QPointF(0.25, 1.0), QPointF(1, 1));
        rise->setEasingCurve(curve);
        connect(rise, &QVariantAnimation::valueChanged, this,
                [this](const QVariant& v) { setEntry(v.toReal()); });
        // Applied before the start so that the strip is not seen at its final place first.
        setEntry(0);
        rise->start(QAbstractAnimation::DeleteWhenStopped);
    }
    qreal entry() const { return m_entry; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Roles::phoneScrim);
    }
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        placeStrip();
    }
    // A press on the strip that no child takes is passed up to this widget, so the position is
    // checked: only a press on the scrim ends arranging.
    void mousePressEvent(QMouseEvent* event) override {
        if (!m_strip->geometry().contains(event->position().toPoint())) {
            m_done();
        }
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_strip && event->type() == QEvent::Paint) {
            QPainter p(m_strip);
            const QRectF r(m_strip->rect());
            QPainterPath path;
            // The rectangle runs 18 past the bottom edge, where painting is clipped, so only the
            // top corners come out round and the strip meets the bar squarely.
            path.addRoundedRect(r.adjusted(0, 0, 0, dp(18)), dp(18), dp(18));
            p.setRenderHint(QPainter::Antialiasing);
            p.fillPath(path, T::white);
            p.fillRect(QRectF(dp(18), 0, r.width() - 2 * dp(18), dp(1)), T::line);
        }
        return false;
    }

private:
    void setEntry(qreal t) {
        m_entry = std::clamp<qreal>(t, 0, 1);
        m_fade->setOpacity(m_entry);
        m_fade->setEnabled(m_entry < 1);
        placeStrip();
    }
    // The strip spans the width with its bottom on the bar's top.
    void placeStrip() {
        // heightForWidth gives −1 when nothing in the layout depends on the width; the size hint
        // serves then. With a strip 200 high in an overlay of 600, an entry of 0.25 gives a shift
        // of 150 and a top of 550, and full entry gives 400.
        int h = m_strip->heightForWidth(width());
        if (h < 0) {
            h = m_strip->sizeHint().height();
        }
        const int shift = int(std::lround((1 - m_entry) * h));
        m_strip->setGeometry(0, height() - h + shift, width(), h);
    }

    std::function<void()> m_done;
    QWidget* m_strip;
    QGraphicsOpacityEffect* m_fade = nullptr;
    qreal m_entry = 1;
};

}  // namespace

PhoneBar::PhoneBar(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), m_container(container) {
    setObjectName(QStringLiteral("phoneBar"));
    m_scroll = new QScrollArea(this);
    m_scroll->setFocusPolicy(Qt::NoFocus);  // its contents take the focus
    m_scroll->setObjectName(QStringLiteral("phoneBarScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_row = new QWidget;
    m_row->setObjectName(QStringLiteral("phoneBarRow"));
    m_row->setAutoFillBackground(false);
    m_scroll->setWidget(m_row);
    // setWidget fills the row with the page grey; the bar's white shows.
    m_row->setAutoFillBackground(false);
    // Serves as a clock: each tick calls updateLooks, which reads the elapsed time and works out
    // every item's angle from it. It is started by beginEdit and stopped by endEdit.
    m_wiggle = new QVariantAnimation(this);
    m_wiggle->setStartValue(0);
    m_wiggle->setEndValue(kWiggleCycleMs);
    m_wiggle->setDuration(kWiggleCycleMs);
    m_wiggle->setLoopCount(-1);
    connect(m_wiggle, &QVariantAnimation::valueChanged, this, [this] { updateLooks(); });
}

// The overlay is a child of the window, not of the bar, so it would outlive the bar if it were not
// removed here.
PhoneBar::~PhoneBar() {
    m_pressTimer.reset();
    hideOverlay();
}

// A new active destination or attention mark needs only updateLooks; the items are rebuilt when
// the keys or the layout differ. While arranging, the rebuild is held back so that it cannot
// disturb a drag, and endEdit does it later.
void PhoneBar::setValues(RailList keys, Destination active, std::set<Destination> attention,
                         PosLayout layout, std::function<void(Destination)> onSelect,
                         std::function<void(RailList)> onSave) {
    const bool itemsChanged = keys != m_keys || !(layout == m_layout) || m_items.isEmpty();
    m_keys = std::move(keys);
    m_active = active;
    m_attention = std::move(attention);
    m_layout = layout;
    m_onSelect = std::move(onSelect);
    m_onSave = std::move(onSave);
    if (itemsChanged && !m_editing) {
        rebuildItems();
    }
    updateLooks();
}

RailItem* PhoneBar::item(Destination destination) const {
    return m_items.value(destination, nullptr);
}

QList<RailItem*> PhoneBar::items() const {
    QList<RailItem*> out;
    for (const Destination d : shown()) {
        if (RailItem* i = m_items.value(d, nullptr)) {
            out.append(i);
        }
    }
    return out;
}

// The final 1 is the pixel row that resizeEvent leaves above the scroll area.
QSize PhoneBar::sizeHint() const {
    int h = 0;
    for (RailItem* i : m_items) {
        h = std::max(h, i->sizeHint().height());
    }
    const QMarginsF pad = m_layout.railPadding();
    return QSize(dpi(360), h + dpi(pad.top() + pad.bottom()) + 1);
}

qreal PhoneBar::widthOf(Destination d) const {
    RailItem* i = m_items.value(d, nullptr);
    return i ? i->sizeHint().width() : dp(70);
}

// Brings the widgets in line with shown(). Items that remain are reused, because a long press
// calls this through beginEdit while the pressed item still receives the mouse; deleting it would
// cut off the drag. Badges exist only while editing and are all made anew.
void PhoneBar::rebuildItems() {
    const RailList wanted = shown();
    for (auto it = m_items.begin(); it != m_items.end();) {
        if (!wanted.contains(it.key())) {
            // The slide and lift animations are children of the item and die with it, so the entry
            // that refers to them goes first.
            m_motion.remove(it.key());
            it.value()->hide();
            it.value()->deleteLater();
            it = m_items.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = m_badges.begin(); it != m_badges.end(); ++it) {
        it.value()->hide();
        it.value()->deleteLater();
    }
    m_badges.clear();
    QPointer<PhoneBar> self(this);
    for (const Destination d : wanted) {
        if (!m_items.contains(d)) {
            auto* item = new RailItem(
                d, m_layout,
                [self, d] {
                    if (self) {
                        self->tap(d);
                    }
                },
                m_row);
            item->installEventFilter(this);
            item->show();
            m_items.insert(d, item);
        }
        if (m_editing && !rail_editing::isFixed(d)) {
            auto* badge = new SizedButton(m_row);
            badge->setObjectName(QStringLiteral("removeBadge-") + destinations::name(d));
            badge->setAccessibleName(QStringLiteral("إزالة ") + destinations::info(d).title);
            badge->setHint(QSizeF(20, 20));
            badge->setFocusRadius(10);
            badge->setPainter([](QPainter& p, const QRectF& r, const HoverButton::Look&) {
                paintRoundedBox(p, r, r.width() / 2, T::danger, T::white, dp(2));
                const qreal s = dp(12);
                Ic::paint(p, QRectF(r.center() - QPointF(s / 2, s / 2), QSizeF(s, s)),
                          PosIcon::minus, T::white);
            });
            badge->setOnTap([self, d] {
                if (self) {
                    // Queued because remove rebuilds the badges and so discards the very one whose
                    // tap is being handled.
                    QMetaObject::invokeMethod(
                        self,
                        [self, d] {
                            if (self)
                                self->remove(d);
                        },
                        Qt::QueuedConnection);
                }
            });
            badge->show();
            m_badges.insert(d, badge);
        }
    }
    if (!m_edit) {
        ProviderContainer* container = &m_container;
        m_edit = new RailEditButton(
            false,
            [self, container] {
                if (self) {
                    showRailCustomizeModal(self, container);
                }
            },
            m_row);
        m_edit->show();
    }
    relayout();
    updateGeometry();
}

// Computes the resting slots for a list without moving anything, so reorder can compare two
// orders. Each item's gap is counted after it, the last one separating it from the edit button.
// With padding 8, gap 4, three items of 70, an edit button of 40 and a viewport of 400, total is
// 262 and inner 384; x starts at 400 − 8 − 61 = 331 and the lefts are 261, 187 and 113. When total
// exceeds inner the centring term is 0 and the row scrolls.
QHash<Destination, qreal> PhoneBar::lefts(const RailList& list) const {
    const QMarginsF pad = m_layout.railPadding();
    const qreal gap = dp(m_layout.railGap());
    qreal total = 0;
    for (const Destination d : list) {
        total += widthOf(d) + gap;
    }
    total += m_edit ? m_edit->sizeHint().width() : 0;
    const qreal inner =
        std::max<qreal>(0, m_scroll->viewport()->width() - dp(pad.left() + pad.right()));
    const qreal rowWidth = std::max(total, inner) + dp(pad.left() + pad.right());
    // The row runs right to left from its start edge, the content centred.
    qreal x = rowWidth - dp(pad.right()) - (std::max(total, inner) - total) / 2;
    QHash<Destination, qreal> out;
    for (const Destination d : list) {
        const qreal w = widthOf(d);
        out.insert(d, x - w);
        x -= w + gap;
    }
    return out;
}

// Runs on drag moves and animation ticks alike and derives the positions anew each time. The row
// is sized by hand because the scroll area is not set to resize its widget.
void PhoneBar::relayout() {
    const QMarginsF pad = m_layout.railPadding();
    const qreal gap = dp(m_layout.railGap());
    const RailList& list = shown();
    qreal total = 0;
    int height = 0;
    for (const Destination d : list) {
        total += widthOf(d) + gap;
        if (RailItem* i = m_items.value(d, nullptr)) {
            height = std::max(height, i->sizeHint().height());
        }
    }
    const QSize editSize = m_edit ? m_edit->sizeHint() : QSize();
    total += editSize.width();
    const qreal inner =
        std::max<qreal>(0, m_scroll->viewport()->width() - dp(pad.left() + pad.right()));
    const int rowWidth = int(std::ceil(std::max(total, inner) + dp(pad.left() + pad.right())));
    m_row->resize(rowWidth, height + dpi(pad.top() + pad.bottom()));
    const QHash<Destination, qreal> left = lefts(list);
    qreal end = rowWidth;
    for (const Destination d : list) {
        RailItem* i = m_items.value(d, nullptr);
        if (!i) {
            continue;
        }
        const qreal w = widthOf(d);
        qreal x = left.value(d) + slideOf(d);
        if (m_dragging == d) {
            x = m_dragX - w / 2;
        }
        // A lifted item (and one settling back) draws larger than its slot,
        // with its shadow: it gets room on every side.
        const int bleed = i->scale() > 1 || m_dragging == d ? dpi(kLiftBleed) : 0;
        i->setBleed(bleed);
        i->setGeometry(QRect(int(std::lround(x)), dpi(pad.top()), int(w), height)
                           .adjusted(-bleed, -bleed, bleed, bleed));
        if (bleed > 0) {
            i->raise();
        }
        // Measured from the item's geometry without the bleed, so the badge does not jump away
        // when the item is lifted. It is raised after the item, which would otherwise cover it.
        if (HoverButton* badge = m_badges.value(d, nullptr)) {
            const QSize s = badge->sizeHint();
            badge->setGeometry(int(std::lround(x)) - dpi(3), dpi(pad.top()) - dpi(3), s.width(),
                               s.height());
            badge->raise();
        }
        // Uses the slot and not the sliding x, so the edit button holds still while items move.
        // With the numbers given at lefts it lands at 113 − 4 − 40 = 69.
        end = std::min(end, left.value(d));
    }
    if (m_edit) {
        m_edit->setGeometry(int(std::lround(end - gap - editSize.width())),
                            dpi(pad.top()) + (height - editSize.height()) / 2, editSize.width(),
                            editSize.height());
    }
}

// Besides setting flags this drives the lifts: liftTo is called for each item, so the one just
// released is lowered as well. Under reduced motion an outline replaces the wiggle, the lifted
// item does not rotate, and attention marks are hidden while editing.
void PhoneBar::updateLooks() {
    const bool motion = !reducedMotion();
    const int elapsed = m_wiggle->currentTime();
    const RailList& list = shown();
    for (int index = 0; index < list.size(); ++index) {
        const Destination d = list[index];
        RailItem* i = m_items.value(d, nullptr);
        if (!i) {
            continue;
        }
        RailItem::Flags flags;
        flags.active = d == m_active;
        flags.editing = m_editing;
        flags.lifted = m_dragging == d;
        liftTo(d, flags.lifted);
        flags.outlined = m_editing && !motion;
        flags.attention = !m_editing && m_attention.contains(d);
        i->setFlags(flags);
        i->setRotation(m_editing && motion && !flags.lifted ? wiggleAngle(index, elapsed) : 0);
    }
}

// The release that ends a long press may also arrive as a tap; m_swallowTap absorbs it so that
// starting to arrange does not open the page. Other taps while editing do nothing.
void PhoneBar::tap(Destination d) {
    if (m_swallowTap) {
        m_swallowTap = false;
        return;
    }
    if (!m_editing && m_onSelect) {
        m_onSelect(d);
    }
}

// Without m_onSave there is nowhere to hand a new order, so no press leads to arranging. While
// editing, a press starts the drag at once; otherwise it waits for the long-press timer.
void PhoneBar::down(Destination d, int, QPointF rowPos) {
    if (!m_onSave) {
        return;
    }
    if (m_editing) {
        startDrag(d, rowPos);
        return;
    }
    m_downAt = rowPos;
    // Clears a flag left by an earlier long press whose release brought no tap; otherwise this
    // press's tap would be lost.
    m_swallowTap = false;
    m_pressTimer.reset();
    QPointer<PhoneBar> self(this);
    m_pressTimer = m_container.read(clockProvider)->callAfter(kLongPressMs, this, [self, d] {
        if (!self || !self->isVisible()) {
            return;
        }
        self->m_pressTimer.reset();
        self->m_swallowTap = true;
        // beginEdit has to come first, since it fills m_working, the list that the drag reorders.
        self->beginEdit();
        self->startDrag(d, self->m_downAt);
    });
}

void PhoneBar::moveTo(QPointF rowPos, QPointF barPos) {
    if (!m_dragging) {
        // Moving kSlop or further before the timer fires drops it, so a swipe does not turn into
        // arranging.
        if (m_pressTimer && QLineF(rowPos, m_downAt).length() >= dp(kSlop)) {
            m_pressTimer.reset();
        }
        return;
    }
    const qreal x = rowPos.x();
    // The hit test uses resting slots rather than drawn positions, so neighbours still sliding do
    // not change the target. In a gap between slots there is no target and the order stays.
    const QHash<Destination, qreal> left = lefts(m_working);
    std::optional<Destination> target;
    for (const Destination d : m_working) {
        const qreal l = left.value(d);
        if (x >= l && x <= l + widthOf(d)) {
            target = d;
        }
    }
    if (target && *target != *m_dragging) {
        RailList next = m_working;
        // The index is taken before the removal, so the dragged item ends up exactly where the
        // target was. Moving 0 onto 2 in the order 0 1 2 3 gives 1 2 0 3, and moving 3 onto 1
        // gives 0 3 1 2.
        const int to = next.indexOf(*target);
        next.removeAll(*m_dragging);
        next.insert(to, *m_dragging);
        reorder(next);
    }
    m_dragX = x;
    QScrollBar* bar = m_scroll->horizontalScrollBar();
    // Within 36 of either edge, each move event scrolls by 10 toward that edge. In a right-to-left
    // layout the scroll bar's value grows leftwards, hence the change of sign.
    const qreal step = layoutDirection() == Qt::RightToLeft ? 10 : -10;
    const qreal bx = barPos.x();
    if (bx < dp(36)) {
        bar->setValue(std::clamp(int(bar->value() + step), bar->minimum(), bar->maximum()));
    } else if (bx > width() - dp(36)) {
        bar->setValue(std::clamp(int(bar->value() - step), bar->minimum(), bar->maximum()));
    }
    relayout();
    updateLooks();
}

void PhoneBar::up() {
    m_pressTimer.reset();
    if (!m_dragging) {
        return;
    }
    const Destination d = *m_dragging;
    const qreal left = lefts(m_working).value(d);
    m_offsets.clear();
    // The distance from the slot's centre to where the item was let go. Released at 250 over a
    // slot from 187 to 257, it is 28, and the item slides home from there.
    m_offsets.insert(d, m_dragX - (left + widthOf(d) / 2));
    // Cleared before relayout, which would otherwise still pin the item to the pointer.
    m_dragging.reset();
    slideFrom(d, m_offsets.value(d));
    relayout();
    updateLooks();
    save();
}

// m_working and m_editing are set first, because rebuildItems adds badges only while editing and
// showOverlay derives the spares from m_working.
void PhoneBar::beginEdit() {
    m_working = m_keys;
    m_editing = true;
    rebuildItems();
    showOverlay(true);
    m_wiggle->start();
    updateLooks();
    selectionClick();
}

void PhoneBar::startDrag(Destination d, QPointF rowPos) {
    m_dragging = d;
    m_dragX = rowPos.x();
    m_offsets.clear();
    relayout();
    updateLooks();
}

// Lets neighbours glide instead of jumping: each starts offset by its old slot minus its new one.
// An item going from 187 to 261 gets −74, so it is first drawn at 187 and the offset then shrinks
// to 0. The dragged item is left out, as it follows the pointer.
void PhoneBar::reorder(RailList next) {
    const QHash<Destination, qreal> old = lefts(m_working);
    const QHash<Destination, qreal> fresh = lefts(next);
    m_offsets.clear();
    for (const Destination d : next) {
        if (d != m_dragging && old.contains(d) && fresh.contains(d) && old[d] != fresh[d]) {
            m_offsets.insert(d, old[d] - fresh[d]);
        }
    }
    // Stored before the slides start, because a restarted animation can call relayout at once and
    // that must see the new order.
    m_working = std::move(next);
    for (auto it = m_offsets.cbegin(); it != m_offsets.cend(); ++it) {
        slideFrom(it.key(), it.value());
    }
}

// The part of the offset still to go: −74 at half progress gives −37. A slide that is not running
// counts as arrived.
qreal PhoneBar::slideOf(Destination d) const {
    const Motion motion = m_motion.value(d);
    if (!motion.slide || motion.slide->state() != QAbstractAnimation::Running) {
        return 0;
    }
    return motion.from * (1 - motion.slide->currentValue().toReal());
}

void PhoneBar::slideFrom(Destination d, qreal shift) {
    RailItem* item = m_items.value(d, nullptr);
    if (!item || shift == 0) {
        return;
    }
    Motion& motion = m_motion[d];
    // What remains of a running slide is added to the new shift, so an item redirected midway goes
    // on from where it is drawn.
    const qreal now = slideOf(d);
    if (!motion.slide) {
        motion.slide = new QVariantAnimation(item);
        motion.slide->setObjectName(QStringLiteral("slide"));
        motion.slide->setStartValue(0.0);
        motion.slide->setEndValue(1.0);
        motion.slide->setDuration(240);
        motion.slide->setEasingCurve(slideCurve());
        connect(motion.slide, &QVariantAnimation::valueChanged, this, [this] { relayout(); });
        connect(motion.slide, &QVariantAnimation::finished, this, [this] { relayout(); });
    }
    motion.from = shift + now;
    motion.slide->stop();
    motion.slide->start();
}

// updateLooks calls this on each wiggle tick, so an animation already heading for the target is
// left alone; restarting it every time would keep it from finishing. A change of direction starts
// from the present scale and so does not jump.
void PhoneBar::liftTo(Destination d, bool lifted) {
    RailItem* item = m_items.value(d, nullptr);
    if (!item) {
        return;
    }
    const qreal target = lifted ? kLiftScale : 1.0;
    Motion& motion = m_motion[d];
    if (motion.lift && motion.lift->endValue().toReal() == target) {
        return;
    }
    if (!motion.lift) {
        if (item->scale() == target) {
            return;
        }
        motion.lift = new QVariantAnimation(item);
        motion.lift->setObjectName(QStringLiteral("lift"));
        motion.lift->setDuration(120);
        QPointer<RailItem> guarded(item);
        connect(motion.lift, &QVariantAnimation::valueChanged, this,
                [this, guarded](const QVariant& v) {
                    if (guarded) {
                        guarded->setScale(v.toReal());
                        relayout();
                    }
                });
    }
    motion.lift->stop();
    motion.lift->setStartValue(item->scale());
    motion.lift->setEndValue(target);
    motion.lift->start();
}

// An unchanged list means there was nothing to add, and then nothing is saved or rebuilt.
// Otherwise the overlay is built again too, since its spares and its full state come from
// m_working.
void PhoneBar::add(Destination d) {
    if (!m_editing) {
        return;
    }
    const RailList next = rail_editing::add(m_working, d);
    if (next == m_working) {
        return;
    }
    m_working = next;
    save();
    rebuildItems();
    showOverlay();
    updateLooks();
    QScrollBar* bar = m_scroll->horizontalScrollBar();
    bar->setValue(layoutDirection() == Qt::RightToLeft ? bar->minimum() : bar->maximum());
}

// Reached from a badge through a queued call, so editing may have ended in the meantime; the first
// check covers that.
void PhoneBar::remove(Destination d) {
    if (!m_editing) {
        return;
    }
    const RailList next = rail_editing::remove(m_working, d);
    if (next == m_working) {
        return;
    }
    m_working = next;
    save();
    rebuildItems();
    showOverlay();
    updateLooks();
}

void PhoneBar::save() {
    if (m_onSave) {
        m_onSave(m_working);
    }
}

// Has nothing to save, since each drop, add and remove has done so. m_editing is cleared before
// rebuildItems so that the badges are dropped and not remade, and before updateLooks so that the
// rotations return to 0.
void PhoneBar::endEdit() {
    m_pressTimer.reset();
    m_editing = false;
    m_dragging.reset();
    m_offsets.clear();
    m_wiggle->stop();
    hideOverlay();
    rebuildItems();
    updateLooks();
}

// Replaces any overlay with a new one for the current list. When the bar is its own window there
// is no parent window to cover, and none is made.
void PhoneBar::showOverlay(bool entering) {
    hideOverlay();
    QWidget* top = window();
    if (!top || top == this) {
        return;
    }
    QPointer<PhoneBar> self(this);
    auto* overlay = new ArrangeOverlay(
        top, rail_editing::spares(m_working), m_working.size() >= rail_editing::kMaxRailItems,
        [self](Destination d) {
            if (self) {
                // add can discard this overlay and endEdit does, so both are queued to run after
                // the handler of the button inside it has returned.
                QMetaObject::invokeMethod(
                    self,
                    [self, d] {
                        if (self)
                            self->add(d);
                    },
                    Qt::QueuedConnection);
            }
        },
        [self] {
            if (self) {
                QMetaObject::invokeMethod(
                    self,
                    [self] {
                        if (self)
                            self->endEdit();
                    },
                    Qt::QueuedConnection);
            }
        });
    const QPoint barTop = mapTo(top, QPoint(0, 0));
    // Ends at the bar's top edge, so the bar stays uncovered and its items can be dragged; the
    // height is never below 64.
    overlay->setGeometry(0, 0, top->width(), std::max(dpi(64), barTop.y()));
    overlay->show();
    overlay->raise();
    if (entering) {
        overlay->enter();
    }
    m_overlay = overlay;
}

void PhoneBar::hideOverlay() {
    if (m_overlay) {
        m_overlay->hide();
        m_overlay->deleteLater();
        m_overlay = nullptr;
    }
}

// Only watches: returning false leaves each event to the item as well. Qt keeps sending moves to
// the pressed widget even when the pointer is outside it, so positions are mapped to the row for
// the slots and to the bar for edge scrolling. A move with no drag and no timer pending has no
// effect.
bool PhoneBar::eventFilter(QObject* watched, QEvent* event) {
    auto* item = qobject_cast<RailItem*>(watched);
    if (!item) {
        return false;
    }
    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* e = static_cast<QMouseEvent*>(event);
            down(item->destination(), 0, item->mapTo(m_row, e->position().toPoint()));
            break;
        }
        case QEvent::MouseMove: {
            auto* e = static_cast<QMouseEvent*>(event);
            moveTo(item->mapTo(m_row, e->position().toPoint()),
                   item->mapTo(this, e->position().toPoint()));
            break;
        }
        case QEvent::MouseButtonRelease:
            up();
            break;
        default:
            break;
    }
    return false;
}

void PhoneBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintShadows(p, QRectF(rect()), 0,
                 {BoxShadow{T::withAlpha(T::shadowBase, 0x0F), QPointF(0, -6), 18, 0}});
    p.fillRect(rect(), T::white);
    p.fillRect(QRectF(0, 0, width(), dp(1)), T::line);
}

void PhoneBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Leaves the top pixel free for the line drawn in paintEvent, and comes before relayout, which
    // reads the viewport's width.
    m_scroll->setGeometry(0, 1, width(), height() - 1);
    relayout();
}

}  // namespace velora
