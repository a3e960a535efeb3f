#pragma once

#include <QColor>
#include <QLinearGradient>
#include <QList>
#include <QPainter>
#include <QRect>
#include <QRectF>
#include <QString>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

#include "kit/icon/ic.h"
#include "kit/icon/pos_icon.h"
#include "kit/layout/paint_direction.h"
#include "kit/style/kit_styles.h"
#include "kit/text/icon_label_row.h"
#include "kit/text/line_paint.h"
#include "kit/text/shaped_text.h"
#include "kit/theme/display_scale.h"
#include "kit/theme/rounded_box.h"
#include "kit/theme/tokens.h"

namespace velora {

// What a button shows: a label on one line (none: the icon alone, in the
// middle of a square), an optional icon before it, and while busy a spinner
// in the icon's place (the label does not move). `restInk` stands in for the
// style's ink at rest (a button that sets its own).
struct ButtonContent {
    QString label = {};
    std::optional<PosIcon> icon = std::nullopt;
    bool busy = false;
    std::optional<QColor> restInk = std::nullopt;
    // A row at the start (`atStart` styles) spreads over the whole width and
    // is centred.
    bool spread = false;
    // A glyph of the owner's own drawn in the icon's place (a square of the
    // style's `iconSide`; in the middle with no label), in the ink.
    std::function<void(QPainter&, const QRectF&, const QColor&)> drawIcon = nullptr;
    // A glyph of the owner's own after the label, a gap and a square of the
    // style's `iconSide` at the end edge of a centred row, in the ink.
    std::function<void(QPainter&, const QRectF&, const QColor&)> drawTrailing = nullptr;
    // Pressed, an enabled button shrinks about its centre by this share of
    // its size, its icon with it (the phone pages' add button).
    qreal pressShrink = 0;
    // The side of the busy spinner in the icon's place (0: the face's own).
    qreal spinnerSide = 0;
};

// The kit's one button face: the size, the places of icon, spinner and label,
// the colours and the painting of a button, all from its `ButtonStyle`. A
// rounded box (round ends for a pill style) with a hairline when the style
// is outlined, the icon and the label cut with an ellipsis to the room the
// style leaves, and a lifted shadow its container paints. The dialog, page
// icon, sign-in note and eye buttons are HoverButtons that draw with it: they
// choose the style and say what they show. Lengths are device pixels.
class ButtonFace {
public:
    static constexpr qreal kSpinner = 15;

    ButtonFace(const ButtonStyle& style, ButtonContent content, Qt::LayoutDirection direction);

    // `enabled`: an action and not busy; `hover` the pointer's tween (0..1).
    QColor fill(bool enabled, qreal hover) const;
    QColor ink(bool enabled, qreal hover) const;
    // Transparent when the style has no border.
    QColor border(bool enabled, qreal hover) const;
    // None unless the style lifts the button and it is enabled.
    QList<BoxShadow> shadows(bool enabled) const;
    // Where the box stands in a button filling `rect`: in from its edges by
    // the style's room.
    QRectF boxRect(const QRectF& rect) const;
    // Busy, the enabled look stays (the style's `busyLit`).
    bool keepsLitWhileBusy() const { return m_content.busy && m_style->busyLit; }

    QSize sizeHint() const;
    QSize minimumSizeHint() const;
    bool isLabelElided(qreal width) const;
    // Where the spinner stands in a button of `size`.
    QRect spinnerRect(const QSize& size) const;
    // The corner radius of the focus ring (logical pixels).
    qreal focusRadius() const;
    // How far the box is raised now (0..1 logical pixels).
    qreal lift(bool enabled, qreal hover, qreal press) const;
    // The factor a shrinking label is drawn at in a button `width` wide
    // (<= 1).
    qreal labelScale(qreal width) const;

    // Where the box stands in `rect` now: raised under the pointer, shrunk
    // while pressed, a circle for an icon alone in a pill.
    QRectF boxArea(const QRectF& rect, bool enabled, qreal hover, qreal press) const;

    // `press` the press tween (0..1).
    void paint(QPainter& painter, const QRectF& rect, bool enabled, qreal hover,
               qreal press = 0) const;

private:
    qreal barHeight() const;
    int barPixels() const;
    qreal leadSide() const;
    qreal trailSide() const;
    qreal spinnerSide() const;
    qreal labelRoom(qreal width) const;
    IconLabelRow row(qreal room, const QColor& color) const;
    qreal leadPart() const;
    qreal pressFactor(bool enabled, qreal press) const;
    qreal naturalLabel() const;
    qreal startRoom(qreal width) const;
    void paintStartRow(QPainter& painter, const QRectF& box, qreal width,
                       const QColor& color) const;
    void paintBox(QPainter& painter, const QRectF& box, qreal radius, bool enabled, qreal hover,
                  const QColor& edge, qreal edgeWidth) const;

    const ButtonStyle* m_style;
    ButtonContent m_content;
    Qt::LayoutDirection m_direction;
};

// The definitions, inline: only the kit's own parts include this header.

inline ButtonFace::ButtonFace(const ButtonStyle& style, ButtonContent content,
                              Qt::LayoutDirection direction)
    : m_style(&style), m_content(std::move(content)), m_direction(direction) {}

inline QColor ButtonFace::fill(bool enabled, qreal hover) const {
    return m_style->fill(enabled, hover);
}

inline QColor ButtonFace::ink(bool enabled, qreal hover) const {
    return m_style->ink(enabled, hover, m_content.restInk);
}

inline QColor ButtonFace::border(bool enabled, qreal hover) const {
    return m_style->border(enabled, hover);
}

inline QList<BoxShadow> ButtonFace::shadows(bool enabled) const {
    if (!enabled || m_style->outlined || m_style->shadowBlur <= 0) {
        return {};
    }
    return T::lift(m_style->fill(true), m_style->shadowBlur, m_style->shadowAlpha,
                   m_style->shadowY);
}

inline QRectF ButtonFace::boxRect(const QRectF& rect) const {
    return rect.adjusted(dp(m_style->roomSide), dp(m_style->roomTop), -dp(m_style->roomSide),
                         -dp(m_style->roomBottom));
}

inline qreal ButtonFace::barHeight() const {
    if (m_style->height > 0) {
        return dp(m_style->height);
    }
    const qreal line = ShapedText::lineHeight(m_style->label());
    return std::max(line, dp(m_style->iconSide)) + 2 * dp(m_style->padV);
}

// The button's height: the bar's and the room above and below it.
inline int ButtonFace::barPixels() const {
    const qreal room = m_style->roomTop + m_style->roomBottom;
    return m_style->height > 0 ? dpi(m_style->height + room)
                               : static_cast<int>(std::ceil(barHeight() + dp(room)));
}

inline qreal ButtonFace::spinnerSide() const {
    if (m_content.spinnerSide > 0) {
        return m_content.spinnerSide;
    }
    return m_style->spinnerSide > 0 ? m_style->spinnerSide : kSpinner;
}

inline qreal ButtonFace::leadSide() const {
    if (m_content.busy) {
        return dp(spinnerSide());
    }
    return m_content.icon || m_content.drawIcon ? dp(m_style->iconSide) : 0;
}

inline qreal ButtonFace::trailSide() const {
    return m_content.drawTrailing && !m_style->atStart ? dp(m_style->iconSide) : 0;
}

inline qreal ButtonFace::labelRoom(qreal width) const {
    return width - dp(m_style->labelRoomPadding()) * 2;
}

inline IconLabelRow ButtonFace::row(qreal room, const QColor& color) const {
    // The spinner takes the icon's place: the label never moves.
    return IconLabelRow(m_content.busy ? std::nullopt : m_content.icon, leadSide(),
                        dp(m_style->gap), m_content.label, m_style->label().withColor(color), room,
                        m_direction, trailSide());
}

// The icon and its gap before the label (0 without an icon).
inline qreal ButtonFace::leadPart() const {
    return leadSide() > 0 ? leadSide() + dp(m_style->gap) : 0;
}

// The width the label needs on one line, with the text's clearance.
inline qreal ButtonFace::naturalLabel() const {
    return ShapedText::naturalWidth(m_content.label, m_style->label()) + 2 * ShapedText::kClear;
}

// The label's room in a row at the start of a button `width` wide.
inline qreal ButtonFace::startRoom(qreal width) const {
    return std::max<qreal>(0, width - 2 * dp(m_style->padding) - leadPart());
}

inline QSize ButtonFace::sizeHint() const {
    const int h = barPixels();
    if (m_content.label.isEmpty()) {
        return {h, h};
    }
    const qreal content = m_style->atStart ? leadPart() + naturalLabel() : row(0, T::ink).width();
    const qreal w = dp(m_style->padding + m_style->roomSide) * 2 + content;
    return {static_cast<int>(std::ceil(w)), h};
}

inline QSize ButtonFace::minimumSizeHint() const {
    if (m_content.label.isEmpty()) {
        return sizeHint();
    }
    const qreal w = dp(m_style->padding + m_style->roomSide) * 2 + leadPart() + dp(24);
    // A row at the start keeps whole pixels of its least room.
    return {static_cast<int>(m_style->atStart ? std::ceil(w) : w), barPixels()};
}

inline qreal ButtonFace::lift(bool enabled, qreal hover, qreal press) const {
    return m_style->lifts && enabled ? hover * (1 - press) : 0;
}

inline qreal ButtonFace::labelScale(qreal width) const {
    const qreal natural = naturalLabel();
    return natural > 0 ? std::min<qreal>(1, startRoom(width) / natural) : 1;
}

inline bool ButtonFace::isLabelElided(qreal width) const {
    const qreal bar = width - 2 * dp(m_style->roomSide);
    return !m_content.label.isEmpty() && row(labelRoom(bar), T::ink).label().isElided();
}

inline QRect ButtonFace::spinnerRect(const QSize& size) const {
    const int side = dpi(spinnerSide());
    if (m_style->busyLit) {
        // Alone in the middle of the box, in the label's place.
        const int middle = dpi(m_style->roomTop) + dpi(m_style->height) / 2;
        return {(size.width() - side) / 2, middle - side / 2, side, side};
    }
    // The spinner leads the label: at the start edge of the content (in the
    // middle when there is no label).
    const QRectF box(QPointF(0, 0), QSizeF(size));
    const qreal x = m_content.label.isEmpty()
                        ? box.center().x()
                        : row(labelRoom(size.width()), T::ink).leadRect(box).center().x();
    return {static_cast<int>(std::lround(x - side / 2.0)), (size.height() - side) / 2, side, side};
}

inline qreal ButtonFace::focusRadius() const {
    return m_style->pill ? m_style->height / 2 : m_style->radius;
}

// The icon at the start edge of the padded box and the label after it: at
// its natural width (shrunk as a whole to the room when the style shrinks),
// or cut to the rest of the box.
inline void ButtonFace::paintStartRow(QPainter& painter, const QRectF& box, qreal width,
                                      const QColor& color) const {
    const ButtonStyle& style = *m_style;
    const QRectF inner = box.adjusted(dp(style.padding), 0, -dp(style.padding), 0);
    const PaintDirection dir(m_direction);
    const TextStyle text = style.label().withColor(color);
    const qreal side = dp(style.iconSide);
    if (!style.shrinks) {
        if (m_content.icon) {
            Ic::paint(painter, dir.from(inner).take(side, side), *m_content.icon, color);
        }
        elidedLine(painter, m_content.label, text, dir.afterStart(inner, leadPart()),
                   Qt::AlignLeading, m_direction);
        return;
    }
    const qreal label = std::min(naturalLabel(), startRoom(width));
    const qreal start = m_content.spread ? (inner.width() - leadPart() - label) / 2 : 0;
    auto run = dir.from(inner, start);
    if (m_content.icon) {
        Ic::paint(painter, run.take(side, side, dp(style.gap)), *m_content.icon, color);
    }
    const qreal labelLeft = run.take(label, 0).left();
    fitLine(painter, m_content.label, text, QRectF(labelLeft, inner.top(), label, inner.height()),
            Qt::AlignHCenter, m_direction);
}

inline qreal ButtonFace::pressFactor(bool enabled, qreal press) const {
    return enabled ? 1 - m_content.pressShrink * press : 1;
}

inline QRectF ButtonFace::boxArea(const QRectF& rect, bool enabled, qreal hover,
                                  qreal press) const {
    QRectF area = rect.translated(0, -dp(1) * lift(enabled, hover, press));
    if (m_style->pill && m_content.label.isEmpty()) {
        // The icon alone in a pill: a circle of the shorter side.
        const qreal side = std::min(rect.width(), rect.height());
        area = QRectF((rect.width() - side) / 2, (rect.height() - side) / 2, side, side)
                   .translated(rect.topLeft());
    }
    if (m_content.pressShrink > 0 && enabled) {
        const qreal s = pressFactor(enabled, press);
        area = QRectF(area.center() - QPointF(area.width() * s / 2, area.height() * s / 2),
                      area.size() * s);
    }
    return area;
}

// The box's fill: flat, or enabled on the style's gradient from the fill at
// the top right to `fillEnd` at the bottom left.
inline void ButtonFace::paintBox(QPainter& painter, const QRectF& box, qreal radius, bool enabled,
                                 qreal hover, const QColor& edge, qreal edgeWidth) const {
    if (!m_style->fillEnd || !enabled) {
        paintRoundedBox(painter, box, radius, fill(enabled, hover), edge, edgeWidth);
        return;
    }
    QLinearGradient gradient(box.topRight(), box.bottomLeft());
    gradient.setColorAt(0, fill(enabled, hover));
    gradient.setColorAt(1, *m_style->fillEnd);
    paintRoundedBox(painter, box, radius, QBrush(gradient), edge, edgeWidth);
}

inline void ButtonFace::paint(QPainter& painter, const QRectF& outer, bool enabled, qreal hover,
                              qreal press) const {
    const ButtonStyle& style = *m_style;
    const QRectF rect = boxRect(outer);
    const QColor edge = border(enabled, hover);
    const QRectF area = boxArea(rect, enabled, hover, press);
    // The box painter draws a hairline inside the rectangle it is given.
    const qreal edgeWidth = style.edgeWidth > 0 ? dp(style.edgeWidth) : 1;
    const qreal in = style.inset - (edge.alpha() > 0 && !style.edgeInside ? edgeWidth / 2 : 0);
    const QRectF box = area.adjusted(in, in, -in, -in);
    const qreal radius = style.pill ? box.height() / 2 : dp(style.radius);
    paintBox(painter, box, radius, enabled, hover, edge, edgeWidth);
    if (keepsLitWhileBusy()) {
        // The spinner alone stands on the box.
        return;
    }
    const QColor fg = ink(enabled, hover);
    if (m_content.label.isEmpty()) {
        // The icon shrinks with a pressed box.
        const qreal side = dp(style.iconSide) * pressFactor(enabled, press);
        const QRectF place(area.center() - QPointF(side / 2, side / 2), QSizeF(side, side));
        if (m_content.drawIcon) {
            m_content.drawIcon(painter, place, fg);
        } else if (m_content.icon && !m_content.busy) {
            Ic::paint(painter, place, *m_content.icon, fg);
        }
        return;
    }
    if (style.atStart) {
        paintStartRow(painter, box, rect.width(), fg);
        return;
    }
    const IconLabelRow line = row(labelRoom(rect.width()), fg);
    line.paint(painter, rect, fg);
    if (m_content.drawIcon && !m_content.busy) {
        m_content.drawIcon(painter, line.leadRect(rect), fg);
    }
    if (m_content.drawTrailing) {
        m_content.drawTrailing(painter, line.trailRect(rect), fg);
    }
}

}  // namespace velora
