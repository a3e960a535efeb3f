// The choice parts of dialog bodies and the field grid.

#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>

#include <cmath>

#include "kit/icon/ic.h"
#include "kit/layout/display_scaler.h"
#include "kit/layout/flow_layout.h"
#include "kit/layout/scale_hook.h"
#include "kit/modal/modal_chips.h"
#include "kit/modal/modal_grid.h"
#include "kit/modal/modal_segmented.h"
#include "kit/overlay/overlay_host.h"
#include "kit/text/icon_label_row.h"
#include "kit/theme/app_text.h"
#include "kit/theme/display_scale.h"
#include "kit/theme/shadow_painter.h"
#include "kit/theme/tokens.h"

namespace velora {

namespace {

constexpr int kChoiceMs = 140;

// Runs from the value shown now, so a change of mind halfway does not jump: a mark at 0.6 on its
// way to 1 that is sent back goes from 0.6 to 0, over the full duration. The current value is read
// first because setting new start and end values recalculates it.
void animateTo(QVariantAnimation* a, qreal to) {
    const QVariant from = a->currentValue().isValid() ? a->currentValue() : QVariant(to);
    a->stop();
    a->setStartValue(from);
    a->setEndValue(to);
    a->start();
}

TextStyle choiceStyle() {
    return AppText::sans(12.5).withWeight(700);
}

}  // namespace

// Each segment pairs a button with an animation whose value, 0 to 1, is how selected the segment
// looks; the button's painter reads that value. A tap only reports its index: the look changes
// when the owner answers with setSelectedIndex.
ModalSegmentedBase::ModalSegmentedBase(QList<Segment> segments, int selected,
                                       std::function<void(int)> onChangedIndex, QWidget* parent)
    : QWidget(parent), m_selected(selected) {
    setObjectName(QStringLiteral("modalSegmented"));
    auto* row = new QHBoxLayout(this);
    for (int i = 0; i < segments.size(); ++i) {
        // A copy, because the painter and the scale callback capture it and outlive both the loop
        // and the `segments` argument.
        const Segment seg = segments[i];
        auto* mark = new QVariantAnimation(this);
        mark->setDuration(kChoiceMs);
        // Equal start and end values give the animation its resting value without starting it, so
        // the first paint already shows the selection.
        mark->setStartValue(i == selected ? 1.0 : 0.0);
        mark->setEndValue(i == selected ? 1.0 : 0.0);
        m_marks.append(mark);
        auto* button = new HoverButton([onChangedIndex, i] { onChangedIndex(i); }, this);
        button->setObjectName(QStringLiteral("modalSegment"));
        button->setFocusRadius(9);
        button->setAccessibleName(seg.label);
        button->setPainter([seg, mark, button](QPainter& p, const QRectF& r,
                                               const HoverButton::Look&) {
            const qreal on = mark->currentValue().toReal();
            // At 0 there is nothing to see, so the shadows are not painted at all.
            if (on > 0) {
                QPainterPath path;
                path.addRoundedRect(r, dp(9), dp(9));
                // The opacity fades the white plate and its shadows together; the restore keeps it
                // off the label, which stays opaque and changes colour instead.
                p.save();
                p.setOpacity(on);
                paintShadows(p, r, dp(9),
                             {BoxShadow{T::withAlpha(T::shadowBase, 0x0A), QPointF(0, 1), 2, 0},
                              BoxShadow{T::withAlpha(T::shadowBase, 0x08), QPointF(0, 1), 1, 0}});
                p.fillPath(path, T::white);
                p.restore();
            }
            const QColor fg = T::mix(T::muted, T::brand, on);
            // Shaped anew in each paint because the colour follows the animation and the room
            // follows the button. The dp(20) taken off here is the same side room that the minimum
            // width below adds.
            const IconLabelRow row(seg.icon, seg.icon ? dp(15) : 0, dp(6), seg.label,
                                   choiceStyle().withColor(fg), r.width() - dp(20),
                                   button->layoutDirection());
            row.paint(p, r, fg);
        });
        // With the button as context the connection ends when the button is destroyed, so the
        // lambda cannot reach a dead one.
        connect(mark, &QVariantAnimation::valueChanged, button, [button] { button->update(); });
        onDisplayScale(button, [button, seg] {
            const IconLabelRow row(seg.icon, seg.icon ? dp(15) : 0, dp(6), seg.label, choiceStyle(),
                                   0, button->layoutDirection());
            // The smaller of the two, so 60 is a ceiling on the minimum: at scale 1 a label row 30
            // wide asks for 50, while one 90 wide asks for 60 and not 110. Long labels therefore
            // do not force the whole control wide.
            button->setMinimumWidth(std::min<int>(static_cast<int>(row.width() + dp(20)), dpi(60)));
            button->setFixedHeight(static_cast<int>(std::ceil(row.label().height() + dp(16))));
        });
        m_buttons.append(button);
        row->addWidget(button, 1);
    }
    onDisplayScale(this, [row] {
        row->setContentsMargins(dpMargins(4, 4, 4, 4));
        row->setSpacing(dpi(4));
    });
}

// Does not call onChangedIndex, so an owner may call this from that callback without a loop. An
// index outside the segments matches no mark and leaves them all off.
void ModalSegmentedBase::setSelectedIndex(int index) {
    if (index == m_selected) {
        return;
    }
    m_selected = index;
    for (int i = 0; i < m_marks.size(); ++i) {
        animateTo(m_marks[i], i == index ? 1.0 : 0.0);
    }
}

void ModalSegmentedBase::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), dp(12), dp(12));
    painter.fillPath(path, T::page);
}

// m_on is filled before the body runs, since isOn() gives each chip its starting state. As with
// the segments, a tap only reports the index, and setOn() changes the look.
ModalChipsBase::ModalChipsBase(QStringList labels, QList<bool> on,
                               std::function<void(int)> onToggleIndex, QWidget* parent)
    : QWidget(parent), m_on(std::move(on)) {
    setObjectName(QStringLiteral("modalChips"));
    auto* flow = new FlowLayout(this, 7, 7);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    for (int i = 0; i < labels.size(); ++i) {
        const QString label = labels[i];
        auto* mark = new QVariantAnimation(this);
        mark->setDuration(kChoiceMs);
        const qreal start = isOn(i) ? 1.0 : 0.0;
        mark->setStartValue(start);
        mark->setEndValue(start);
        auto* chip = new HoverButton([onToggleIndex, i] { onToggleIndex(i); }, this);
        chip->setObjectName(QStringLiteral("modalChip"));
        chip->setFocusRadius(999);
        chip->setAccessibleName(label);
        chip->setProperty("velora_on", isOn(i));
        chip->setPainter(
            [label, mark, chip](QPainter& p, const QRectF& r, const HoverButton::Look& l) {
                const qreal on = mark->currentValue().toReal();
                const qreal b = dp(1.5);
                // A pen is centred on its path, so the box moves in by half the border (0.75 at
                // scale 1) to keep the outer half from being clipped at the chip's edge.
                const QRectF box = r.adjusted(b / 2, b / 2, -b / 2, -b / 2);
                QPainterPath path;
                path.addRoundedRect(box, box.height() / 2, box.height() / 2);
                p.fillPath(path, T::withAlpha(T::brandSoft, static_cast<int>(255 * on)));
                // The border takes the stronger of selection and hover, so hovering colours an
                // unselected chip's border alone; fill and text follow the selection only.
                p.setPen(QPen(T::mix(T::line, T::brand, std::max(on, l.hover)), b));
                p.drawPath(path);
                ShapedTextOptions options;
                options.singleLine = true;
                options.direction = chip->layoutDirection();
                ShapedText::shape(label, choiceStyle().withColor(T::mix(T::ink2, T::brandDeep, on)),
                                  options)
                    .draw(p, r, Qt::AlignHCenter | Qt::AlignVCenter);
            });
        connect(mark, &QVariantAnimation::valueChanged, chip, [chip] { chip->update(); });
        // Measured with the same style and options the painter uses, so the fixed size fits the
        // painted text; rounding up keeps a fraction of a pixel from being cut.
        onDisplayScale(chip, [chip, label] {
            ShapedTextOptions options;
            options.singleLine = true;
            options.direction = chip->layoutDirection();
            const ShapedText shaped = ShapedText::shape(label, choiceStyle(), options);
            chip->setFixedSize(static_cast<int>(std::ceil(shaped.width() + dp(26))),
                               static_cast<int>(std::ceil(shaped.height() + dp(14))));
        });
        // setOn() finds the chip's animation through this property. It is stored as a QObject
        // pointer, the type that must be read back there.
        chip->setProperty("velora_mark", QVariant::fromValue(static_cast<QObject*>(mark)));
        m_chips.append(chip);
        flow->addWidget(chip);
    }
}

// An index past the end counts as off, so a state list shorter than the labels is allowed.
bool ModalChipsBase::isOn(int index) const {
    return index >= 0 && index < m_on.size() && m_on[index];
}

// Replaces the whole state, then sends each chip to its target; one already there runs between
// equal values and looks still.
void ModalChipsBase::setOn(QList<bool> on) {
    m_on = std::move(on);
    for (int i = 0; i < m_chips.size(); ++i) {
        m_chips[i]->setProperty("velora_on", isOn(i));
        if (auto* mark = qobject_cast<QVariantAnimation*>(
                m_chips[i]->property("velora_mark").value<QObject*>())) {
            animateTo(mark, isOn(i) ? 1.0 : 0.0);
        }
    }
}

// The grid has no QLayout: place() sets the children's geometry. A null widget stays in m_items,
// so row indexes keep matching the list.
ModalGrid::ModalGrid(QList<Item> items, QWidget* parent)
    : QWidget(parent), m_items(std::move(items)) {
    setObjectName(QStringLiteral("modalGrid"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    for (const Item& item : m_items) {
        if (item.widget) {
            item.widget->setParent(this);
            item.widget->installEventFilter(this);
        }
    }
    if (m_items.isEmpty()) {
        hide();
    }
}

int ModalGrid::columnsFor(qreal width, qreal layoutWidth) {
    if (layoutWidth <= 640) {
        return 1;
    }
    // A column takes 203, its 190 and a gap of 13; the 13 added to the width makes up for the last
    // column having no gap. So 596 gives 609 / 203 = 3 columns, and 595 gives 2.
    return std::clamp(static_cast<int>(std::floor((width + 13) / 203)), 1, 4);
}

QList<QList<int>> ModalGrid::rowsFor(const QList<bool>& fullWidth, int columns) {
    QList<QList<int>> rows;
    if (columns <= 1) {
        for (int i = 0; i < fullWidth.size(); ++i) {
            rows.append(QList<int>{i});
        }
        return rows;
    }
    // With 3 columns and only item 2 full width, items 0 to 3 give the rows {0, 1}, {2}, {3}.
    QList<int> current;
    for (int i = 0; i < fullWidth.size(); ++i) {
        if (fullWidth[i]) {
            if (!current.isEmpty()) {
                rows.append(current);
                current.clear();
            }
            rows.append(QList<int>{i});
            continue;
        }
        current.append(i);
        if (current.size() == columns) {
            rows.append(current);
            current.clear();
        }
    }
    if (!current.isEmpty()) {
        rows.append(current);
    }
    return rows;
}

// The width comes in device lengths, so it is divided by the scale before it meets the logical
// limits of columnsFor().
int ModalGrid::columnsAt(int width) const {
    return columnsFor(width / DisplayScale::factor(), OverlayHost::layoutOf(this).width());
}

int ModalGrid::columns() const {
    return columnsAt(width());
}

// Measures and places in one pass, so the height promised by heightForWidth() is the height
// resizeEvent() uses. Returns the total height; with `apply` false no child is moved.
int ModalGrid::place(int width, bool apply) const {
    if (m_items.isEmpty()) {
        return 0;
    }
    const int c = columnsAt(width);
    QList<bool> full;
    for (const Item& item : m_items) {
        full << item.fullWidth;
    }
    const QList<QList<int>> rows = rowsFor(full, c);
    const int gap = dpi(13);
    // Kept fractional so that rounding does not add up across columns: width 600 with 3 columns
    // and a gap of 13 gives 191.33, hence cells 191 wide at x 0, 204 and 409, the last ending at
    // 600.
    const qreal cell = c > 1 ? (width - gap * (c - 1)) / qreal(c) : width;
    const Qt::LayoutDirection dir = layoutDirection();
    int y = 0;
    for (int r = 0; r < rows.size(); ++r) {
        const QList<int>& row = rows[r];
        // A single item left over in the last row is not alone unless it is full width, so it
        // keeps its cell's width.
        const bool alone = c == 1 || (row.size() == 1 && full[row[0]]);
        int rowHeight = 0;
        for (int k = 0; k < row.size(); ++k) {
            QWidget* w = m_items[row[k]].widget;
            // An empty slot keeps its column but adds no height.
            if (!w) {
                continue;
            }
            const int cw = alone ? width : static_cast<int>(std::floor(cell));
            const int h = w->hasHeightForWidth()
                              ? w->heightForWidth(cw)
                              : std::max(w->sizeHint().height(), w->minimumHeight());
            rowHeight = std::max(rowHeight, h);
            if (apply) {
                const int x = alone ? 0 : static_cast<int>(std::round(k * (cell + gap)));
                const QRect logical(x, y, cw, h);
                // Mirrors x in a right-to-left layout: in a width of 600 a cell 191 wide at 0
                // moves to 409. Only the bounds' width matters to this, so their height is just a
                // large number.
                w->setGeometry(QStyle::visualRect(dir, QRect(0, 0, width, 1 << 20), logical));
            }
        }
        y += rowHeight + (r + 1 < rows.size() ? gap : 0);
    }
    return y;
}

QSize ModalGrid::sizeHint() const {
    // Before the grid has a real width the hint is measured at one column's minimum.
    const int w = std::max(width(), dpi(190));
    return {w, place(w, false)};
}

QSize ModalGrid::minimumSizeHint() const {
    return {0, 0};
}

int ModalGrid::heightForWidth(int width) const {
    return place(width, false);
}

void ModalGrid::resizeEvent(QResizeEvent*) {
    place(width(), true);
}

bool ModalGrid::event(QEvent* event) {
    // A child's updateGeometry() reaches a parent without a layout as a LayoutRequest event.
    if (event->type() == QEvent::LayoutRequest || event->type() == DisplayScaler::ScaleChange) {
        // Tells the parent layout that the height may differ; placing at once also covers a size
        // that stays the same, when no resize event follows.
        updateGeometry();
        place(width(), true);
    }
    return QWidget::event(event);
}

}  // namespace velora
