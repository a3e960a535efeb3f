/*
 * Draws one line of text scaled down to the widget's size. naturalSize shapes the line and takes
 * off its clear margin, scaleFor turns that and a slot into a factor, and lineRect places the
 * result for paintEvent. The widget stores no shaped text or factor, so each paint works from the
 * current text, style and size.
 */
#include "kit/text/fit_text.h"

#include <QPainter>
#include <QStyle>

#include <cmath>

#include "kit/text/shaped_text.h"

namespace velora {

FitText::FitText(QString text, TextStyle style, std::optional<Qt::Alignment> align, QWidget* parent)
    : QWidget(parent), m_text(std::move(text)), m_style(std::move(style)), m_align(align) {
    setObjectName(QStringLiteral("fitText"));
    // The width may shrink below the hint, down to the zero of minimumSizeHint, while the height
    // stays at the hint.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void FitText::setText(const QString& text) {
    m_text = text;
    updateGeometry();
    update();
}

void FitText::setStyle(const TextStyle& style) {
    m_style = style;
    updateGeometry();
    update();
}

QSizeF FitText::naturalSize() const {
    ShapedTextOptions options;
    options.singleLine = true;
    options.direction = layoutDirection();
    const qreal clear = 2 * ShapedText::kClear;
    return ShapedText::shape(m_text, m_style, options).size() - QSizeF(clear, clear);
}

qreal FitText::scaleFor(const QSizeF& slot) const {
    // The line and its ink fit inside the slot's clear margin.
    const QSizeF natural = naturalSize();
    const QSizeF room = slot - QSizeF(2 * ShapedText::kClear, 2 * ShapedText::kClear);
    qreal s = 1.0;
    // A natural size of 200 by 20 in a room of 100 by 15 gives 0.5 for the width and 0.75 for the
    // height, and the smaller wins.
    if (natural.width() > room.width() && natural.width() > 0) {
        s = std::min(s, room.width() / natural.width());
    }
    if (natural.height() > room.height() && natural.height() > 0) {
        s = std::min(s, room.height() / natural.height());
    }
    // A slot smaller than its margins makes the room negative; the floor of zero keeps the line
    // from being mirrored.
    return std::max(0.0, s);
}

QRectF FitText::lineRect(const QRectF& slot, Qt::LayoutDirection direction) const {
    const qreal s = scaleFor(slot.size());
    const qreal clear = 2 * ShapedText::kClear;
    const QSizeF size = naturalSize() * s + QSizeF(clear, clear);
    const bool centre = m_align && (*m_align & Qt::AlignHCenter);
    qreal x = slot.center().x() - size.width() / 2;
    if (!centre) {
        x = direction == Qt::RightToLeft ? slot.right() - size.width() : slot.left();
    }
    return {x, slot.center().y() - size.height() / 2, size.width(), size.height()};
}

QSize FitText::sizeHint() const {
    const QSizeF natural = naturalSize();
    const qreal clear = 2 * ShapedText::kClear;
    return {static_cast<int>(std::ceil(natural.width() + clear)),
            static_cast<int>(std::ceil(natural.height() + clear))};
}

QSize FitText::minimumSizeHint() const {
    return {0, sizeHint().height()};
}

void FitText::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    ShapedTextOptions options;
    // These options must match those in naturalSize, or the factor would belong to a differently
    // shaped line.
    options.singleLine = true;
    options.direction = layoutDirection();
    const ShapedText shaped = ShapedText::shape(m_text, m_style, options);
    const QRectF line = lineRect(QRectF(rect()), layoutDirection());
    const qreal s = scaleFor(QSizeF(size()));
    const qreal clear = ShapedText::kClear;
    // Only the line is scaled, not its clear margin.
    p.translate(line.topLeft() + QPointF(clear, clear));
    p.scale(s, s);
    // The box starts one margin before the origin, so the ink begins at the translated point
    // whatever the factor.
    shaped.draw(p, QRectF(QPointF(-clear, -clear), shaped.size()), Qt::AlignHCenter);
}

}  // namespace velora
