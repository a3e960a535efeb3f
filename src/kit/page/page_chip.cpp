/*
 * Paints a selectable chip and blends its colours between the plain and the selected look.
 * setSelected() stores the flag and starts a tween; each tween step asks for a repaint, and the
 * colour methods all read the progress through selection(). The size hints and paintButton() use
 * the same lead and count widths, so a part added to one must be added to the other.
 */
#include "kit/page/page_chip.h"
#include "kit/layout/paint_direction.h"

#include <QPainter>

#include <cmath>

#include "kit/icon/ic.h"
#include "kit/page/page_paint_p.h"
#include "kit/theme/colour_roles.h"
#include "kit/theme/display_scale.h"

namespace velora {

namespace {

constexpr qreal kPageChipHeight = 34;
constexpr qreal kPageChipPadH = 13;
constexpr qreal kBorder = 1.5;
constexpr qreal kPageChipDot = 7;
constexpr qreal kPageChipIcon = 14;
constexpr qreal kPageChipGap = 6;

TextStyle pageChipLabelStyle() {
    return AppText::sans(12.5).withWeight(600);
}

TextStyle pageChipCountStyle() {
    return AppText::mono(11.5).withWeight(700);
}

}  // namespace

PageChip::PageChip(PageChipOptions options, QWidget* parent)
    : HoverButton(parent), m_options(std::move(options)) {
    setObjectName(QStringLiteral("pageChip"));
    setAccessibleName(m_options.label);
    setFocusRadius(kPageChipHeight / 2);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // One tween serves both ways: it is defined from 0 to 1 and run backward when the chip is
    // deselected.
    m_selectTween.setDuration(kTweenMs);
    m_selectTween.setStartValue(0.0);
    m_selectTween.setEndValue(1.0);
    connect(&m_selectTween, &QVariantAnimation::valueChanged, this, [this] { update(); });
    setOnTap(m_options.onTap);
}

void PageChip::setSelected(bool selected) {
    if (selected == m_options.selected) {
        return;
    }
    // The flag is stored before the tween is touched, because selection() falls back on it
    // whenever the tween is not running. A stopped tween starts over at the end its direction asks
    // for: 0 forward, 1 backward.
    m_options.selected = selected;
    m_selectTween.stop();
    m_selectTween.setDirection(selected ? QAbstractAnimation::Forward
                                        : QAbstractAnimation::Backward);
    m_selectTween.start();
    update();
}

void PageChip::setCount(std::optional<int> count) {
    if (count == m_options.count)
        return;
    // Both hints are compared because each is rounded up from a different sum, so one may change
    // while the other stays. A count of 12 that becomes 13 at the same text width only repaints; 9
    // becoming 10 needs more room and a new layout.
    const QSize before = sizeHint();
    const QSize minimumBefore = minimumSizeHint();
    m_options.count = count;
    if (sizeHint() != before || minimumSizeHint() != minimumBefore)
        updateGeometry();
    update();
}

// A chip built as selected has never run its tween, so a tween at rest is not asked for its value;
// the flag gives exactly 0 or 1.
qreal PageChip::selection() const {
    if (m_selectTween.state() != QAbstractAnimation::Running) {
        return m_options.selected ? 1.0 : 0.0;
    }
    return m_selectTween.currentValue().toReal();
}

void PageChip::settleAll() {
    // Stopping the tween is enough to finish the selection, since selection() then reports the
    // flag.
    m_selectTween.stop();
    settle();
    update();
}

QColor PageChip::fill() const {
    // Selected, it carries white content.
    return T::mix(T::white, Roles::accentFill.base, selection());
}

QColor PageChip::border() const {
    // An inert chip's look never sees the hover.
    const QColor edge = T::mix(T::line, T::brand, look().hover);
    return T::mix(edge, Roles::accentFill.base, selection());
}

QColor PageChip::dotColor() const {
    return T::mix(m_options.dot.value_or(T::muted), T::white, selection());
}

QColor PageChip::iconColor() const {
    return T::mix(T::muted, T::white, selection());
}

QColor PageChip::labelColor() const {
    return T::mix(T::ink2, T::white, selection());
}

QColor PageChip::countColor() const {
    return T::mix(T::muted, T::white, selection());
}

// Each part brings the gap that follows it, so the label needs none of its own in front. At scale
// 1 a dot and an icon give 7 + 6 + 14 + 6 = 33, and with neither the label starts at the padding.
qreal PageChip::leadWidth() const {
    qreal w = 0;
    if (m_options.dot) {
        w += dp(kPageChipDot) + dp(kPageChipGap);
    }
    if (m_options.icon) {
        w += dp(kPageChipIcon) + dp(kPageChipGap);
    }
    return w;
}

// Here the gap stands before the number and is part of the result; an absent count takes no room
// at all.
qreal PageChip::countWidth() const {
    if (!m_options.count) {
        return 0;
    }
    return dp(kPageChipGap) +
           ShapedText::naturalWidth(QString::number(*m_options.count), pageChipCountStyle()) +
           2 * ShapedText::kClear;
}

QSize PageChip::sizeHint() const {
    const qreal label =
        ShapedText::naturalWidth(m_options.label, pageChipLabelStyle()) + 2 * ShapedText::kClear;
    const qreal w = 2 * dp(kPageChipPadH) + leadWidth() + label + countWidth();
    return {static_cast<int>(std::ceil(w)), dpi(kPageChipHeight)};
}

QSize PageChip::minimumSizeHint() const {
    // The label may shrink to 24 while the other parts keep their full width. With a dot and no
    // count at scale 1 that is 26 + 13 + 24 = 63.
    const qreal w = 2 * dp(kPageChipPadH) + leadWidth() + dp(24) + countWidth();
    return {static_cast<int>(std::ceil(w)), dpi(kPageChipHeight)};
}

void PageChip::paintButton(QPainter& painter, const Look&) {
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect());
    paintRoundedBox(painter, box, box.height() / 2, fill(), border(), dp(kBorder));

    const PaintDirection dir(this);
    const QRectF inner = box.adjusted(dp(kPageChipPadH), 0, -dp(kPageChipPadH), 0);
    // Walks along the row from its start edge; `take` hands back the physical
    // rectangle of the next `w` pixels.
    qreal at = 0;
    // Each call moves `at` on, so the calls must follow the reading order, and a gap is skipped by
    // taking it and dropping the result.
    const auto take = [&](qreal w) {
        const QRectF slot = dir.atStart(dir.afterStart(inner, at), w);
        at += w;
        return slot;
    };
    const qreal cy = inner.center().y();
    if (m_options.dot) {
        const QRectF slot = take(dp(kPageChipDot));
        painter.setPen(Qt::NoPen);
        painter.setBrush(dotColor());
        painter.drawEllipse(
            QRectF(slot.left(), cy - dp(kPageChipDot) / 2, dp(kPageChipDot), dp(kPageChipDot)));
        take(dp(kPageChipGap));
    }
    if (m_options.icon) {
        const QRectF slot = take(dp(kPageChipIcon));
        Ic::paint(
            painter,
            QRectF(slot.left(), cy - dp(kPageChipIcon) / 2, dp(kPageChipIcon), dp(kPageChipIcon)),
            *m_options.icon, iconColor());
        take(dp(kPageChipGap));
    }
    const qreal count = countWidth();
    // The label gets what the lead and the count leave over. With 174 inside, a dot using 13 and a
    // count of 26, that is 135.
    const qreal label = std::max<qreal>(0, inner.width() - at - count);
    elidedLine(painter, m_options.label, pageChipLabelStyle().withColor(labelColor()), take(label),
               Qt::AlignLeading, layoutDirection());
    if (m_options.count) {
        take(dp(kPageChipGap));
        ShapedTextOptions options;
        options.direction = Qt::LeftToRight;
        const ShapedText shaped =
            ShapedText::shape(QString::number(*m_options.count),
                              pageChipCountStyle().withColor(countColor()), options);
        // countWidth() includes the gap just taken, so it is taken off again here; otherwise the
        // number would be centred in a slot that runs past the padding.
        const QRectF slot = take(count - dp(kPageChipGap));
        shaped.draw(painter,
                    QRectF(slot.left(), cy - shaped.height() / 2, slot.width(), shaped.height()),
                    Qt::AlignHCenter);
    }
}

}  // namespace velora
