#pragma once

// Painting helpers shared by the shell's parts (rail, bars, tiles, bell);
// their rounded boxes are the kit's one (kit/theme/rounded_box.h).

#include "kit/controls/button.h"
#include "kit/style/kit_styles.h"
#include "kit/text/shaped_text.h"
#include "kit/text/text_align.h"
#include "kit/theme/app_text.h"
#include "kit/theme/display_scale.h"

#include <QColor>
#include <QPainter>
#include <QPainterPath>
#include <QRectF>
#include <QString>

#include <algorithm>
#include <optional>

namespace velora::shell_paint {

// Text in `rect`, at most `maxLines` lines cut with an ellipsis.
inline void text(QPainter& p, const QString& value, const TextStyle& style, const QRectF& rect,
                 Qt::Alignment align = Qt::AlignVCenter, int maxLines = 1,
                 Qt::LayoutDirection direction = Qt::RightToLeft) {
    ShapedTextOptions options;
    options.width = rect.width();
    options.maxLines = maxLines;
    options.singleLine = maxLines == 1;
    options.direction = direction;
    const ShapedText shaped = ShapedText::shape(value, style, options);
    shaped.draw(p, rect, align);
}

// Text at the start, end or centre of `rect` by its direction (the right in
// right-to-left text), at most `maxLines` lines cut with an ellipsis.
inline void text(QPainter& p, const QString& value, const TextStyle& style, const QRectF& rect,
                 TextAlign along, Qt::Alignment vertical = Qt::AlignVCenter, int maxLines = 1,
                 Qt::LayoutDirection direction = Qt::RightToLeft) {
    text(p, value, style, rect, alignmentOf(along) | vertical, maxLines, direction);
}

// The value a share `t` of the way from `a` to `b`: a size or offset that
// follows a hover tween.
inline qreal lerp(qreal a, qreal b, qreal t) {
    return a + (b - a) * t;
}

// How far a hovered surface rises: `by` while hovered and not pressed, eased
// in and out with the hover and press tweens.
inline qreal rise(const HoverButton::Look& look, qreal by) {
    return by * look.hover * (1 - look.press);
}

// A colour that appears with a hover tween: `color` made transparent at rest.
inline QColor hoverFill(const QColor& color, qreal t) {
    QColor c = color;
    c.setAlphaF(color.alphaF() * std::clamp<qreal>(t, 0, 1));
    return c;
}

// The width one line of text needs, in pixels at the current scale.
inline qreal width(const QString& value, const TextStyle& style) {
    return ShapedText::naturalWidth(value, style);
}

// The height of one line of the style, in pixels at the current scale.
inline qreal lineHeight(const TextStyle& style) {
    return ShapedText::lineHeight(style);
}

}  // namespace velora::shell_paint

namespace velora {

// A painted clickable surface of a fixed logical size: the kit's Button,
// drawn by the painter its maker sets (setPainter) instead of the button
// face, with the plain surface's size policy and focus ring.
class SizedButton : public Button {
public:
    explicit SizedButton(QWidget* parent = nullptr)
        : Button(st::ghostButton, {.name = QStringLiteral("hoverButton")}, parent) {
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        setFocusRadius(10);
    }
    void setHint(QSizeF logical) {
        m_hint = logical;
        updateGeometry();
    }
    QSize sizeHint() const override { return dpSize(m_hint.width(), m_hint.height()); }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintButton(QPainter& painter, const Look& look) override {
        HoverButton::paintButton(painter, look);
    }

private:
    QSizeF m_hint{42, 42};
};

}  // namespace velora
