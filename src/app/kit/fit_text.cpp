/*
 * Draws one line of text, shrunk when its widget is too small and never enlarged. naturalSize()
 * gives the unscaled size, scaleFor() the factor that fits it to a slot, and lineRect() the place
 * of the scaled line; paintEvent() combines them. Nothing is cached, so a new text, style or size
 * takes effect at the next paint.
 */
#include "app/kit/fit_text.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>

namespace velora {

FitText::FitText(QString text, TextStyle style, std::optional<Qt::Alignment> align, QWidget* parent)
    : QWidget(parent), m_text(std::move(text)), m_style(std::move(style)), m_align(align) {
    setObjectName(QStringLiteral("fitText"));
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
    const QFontMetricsF fm(m_style.font());
    return {fm.horizontalAdvance(m_text), m_style.lineHeightPx()};
}

// The tighter side decides, which keeps the proportions: 200 by 20 in a slot of 100 by 15 gives
// 0.5 and 0.75, so 0.5. An empty text is not divided by, and a negative slot ends at 0.
qreal FitText::scaleFor(const QSizeF& slot) const {
    const QSizeF natural = naturalSize();
    qreal s = 1.0;
    if (natural.width() > slot.width() && natural.width() > 0) {
        s = std::min(s, slot.width() / natural.width());
    }
    if (natural.height() > slot.height() && natural.height() > 0) {
        s = std::min(s, slot.height() / natural.height());
    }
    return std::max(0.0, s);
}

QRectF FitText::lineRect(const QRectF& slot, Qt::LayoutDirection direction) const {
    const qreal s = scaleFor(slot.size());
    const QSizeF size = naturalSize() * s;
    const bool centre = m_align && (*m_align & Qt::AlignHCenter);
    // An alignment without AlignHCenter counts as leading, which is the right edge in a
    // right-to-left layout.
    const Qt::Alignment a = centre ? Qt::AlignCenter : (Qt::AlignLeading | Qt::AlignVCenter);
    // alignedRect() works in whole pixels, so the rounding is undone afterwards: a width of 100.4
    // is placed as 100 and then gets its 0.4 back.
    return QStyle::alignedRect(direction, a, size.toSize(), slot.toAlignedRect())
        .toRectF()
        .adjusted(0, 0, size.width() - std::round(size.width()),
                  size.height() - std::round(size.height()));
}

QSize FitText::sizeHint() const {
    // toSize() may round down, 80.4 to 80; the extra pixel of width keeps the text at full scale
    // at its preferred size.
    return naturalSize().toSize().grownBy({0, 0, 1, 0});
}

QSize FitText::minimumSizeHint() const {
    // No minimum width, so a layout may squeeze the line and let it scale down.
    return {0, sizeHint().height()};
}

void FitText::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QRectF line = lineRect(QRectF(rect()), layoutDirection());
    const qreal s = scaleFor(QSizeF(size()));
    // Moved before scaling, so that the offset stays in widget pixels while the text is drawn in
    // its natural size.
    p.translate(line.topLeft());
    p.scale(s, s);
    p.setFont(m_style.font());
    p.setPen(m_style.color);
    const QSizeF natural = naturalSize();
    QTextOption option(Qt::AlignCenter);
    option.setWrapMode(QTextOption::NoWrap);
    option.setTextDirection(layoutDirection());
    p.drawText(QRectF(QPointF(0, 0), natural + QSizeF(1, 0)), m_text, option);
}

}  // namespace velora
