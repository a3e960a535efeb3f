/*
 * Paints a status label in a rounded tinted box and works out the box's size from the text.
 * Measuring and painting shape the label with the same style, room, line limit and direction, so
 * the height from heightForWidth() fits what paintEvent() draws. The paddings, the dot and its gap
 * follow the display scale through dp().
 */
#include "kit/page/page_pill.h"
#include "kit/layout/paint_direction.h"

#include <QPainter>

#include <cmath>

#include "kit/page/page_paint_p.h"
#include "kit/theme/display_scale.h"

namespace velora {

namespace {

constexpr qreal kPagePillPadH = 10;
constexpr qreal kPagePillPadV = 4;
constexpr qreal kPagePillDot = 7;
constexpr qreal kPagePillGap = 5;

ShapedTextOptions labelOptions(qreal width, int maxLines, Qt::LayoutDirection direction) {
    ShapedTextOptions options;
    options.width = width;
    // A limit of 0 or less counts as one line.
    options.maxLines = std::max(1, maxLines);
    options.singleLine = maxLines <= 1;
    options.direction = direction;
    return options;
}

}  // namespace

PagePill::PagePill(PagePillOptions options, QWidget* parent)
    : QWidget(parent), m_options(std::move(options)) {
    setObjectName(QStringLiteral("pagePill"));
    setAccessibleName(m_options.label);
    // A label that may wrap takes the height its width gives it.
    QSizePolicy policy(QSizePolicy::Maximum,
                       m_options.maxLines > 1 ? QSizePolicy::Preferred : QSizePolicy::Fixed);
    policy.setHeightForWidth(m_options.maxLines > 1);
    setSizePolicy(policy);
}

TextStyle PagePill::labelStyle(const QColor& color) {
    return AppText::sans(11.5).withWeight(700).withColor(color);
}

QColor PagePill::fill() const {
    if (m_options.background) {
        return *m_options.background;
    }
    QColor tint = m_options.color;
    // Scales the colour's own alpha instead of replacing it: an opaque colour gives 0.1, a half
    // transparent one 0.05.
    tint.setAlphaF(m_options.color.alphaF() * 0.1f);
    return tint;
}

qreal PagePill::leadWidth() const {
    return m_options.dot ? dp(kPagePillDot) + dp(kPagePillGap) : 0;
}

qreal PagePill::labelRoomAt(int width) const {
    // A pill 120 wide with a dot leaves 120 - 20 - 12 = 88 for the label at scale 1. The floor of
    // 1 keeps the width positive when the pill is narrower than its paddings.
    return std::max<qreal>(1, width - 2 * dp(kPagePillPadH) - leadWidth());
}

int PagePill::lineCountAt(int width) const {
    return static_cast<int>(
        ShapedText::shape(m_options.label, labelStyle(m_options.color),
                          labelOptions(labelRoomAt(width), m_options.maxLines, layoutDirection()))
            .lines()
            .size());
}

QSize PagePill::sizeHint() const {
    const TextStyle style = labelStyle(m_options.color);
    // The label's room at this width is its natural width plus twice kClear, as labelRoomAt()
    // takes off only the paddings and the dot. The height is that of one line, even when the label
    // may wrap; heightForWidth() gives the wrapped height.
    const qreal w = 2 * dp(kPagePillPadH) + leadWidth() +
                    ShapedText::naturalWidth(m_options.label, style) + 2 * ShapedText::kClear;
    const qreal h = 2 * dp(kPagePillPadV) + ShapedText::lineHeight(style);
    return {static_cast<int>(std::ceil(w)), static_cast<int>(std::ceil(h))};
}

QSize PagePill::minimumSizeHint() const {
    // Leaves 24 for the label, so at scale 1 the pill can shrink to 44, or to 56 with a dot.
    const qreal w = 2 * dp(kPagePillPadH) + leadWidth() + dp(24);
    return {static_cast<int>(std::ceil(w)), sizeHint().height()};
}

int PagePill::heightForWidth(int width) const {
    const ShapedText shaped =
        ShapedText::shape(m_options.label, labelStyle(m_options.color),
                          labelOptions(labelRoomAt(width), m_options.maxLines, layoutDirection()));
    return static_cast<int>(std::ceil(2 * dp(kPagePillPadV) + shaped.height()));
}

void PagePill::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect());
    // Half the height makes the ends full half circles: a box 22 high gets a radius of 11.
    const qreal radius = std::min(box.height() / 2, dp(999));
    paintRoundedBox(p, box, radius, fill());

    const PaintDirection dir(this);
    const QRectF inner =
        box.adjusted(dp(kPagePillPadH), dp(kPagePillPadV), -dp(kPagePillPadH), -dp(kPagePillPadV));
    const ShapedText shaped = ShapedText::shape(
        m_options.label, labelStyle(m_options.color),
        labelOptions(labelRoomAt(width()), m_options.maxLines, layoutDirection()));
    const qreal textTop = inner.center().y() - shaped.height() / 2;
    if (m_options.dot) {
        // Beside the first line.
        const qreal firstLine =
            shaped.lines().isEmpty() ? shaped.height() : shaped.lineRect(0, inner, {}).height();
        // With two lines of 16 the dot's centre lies 8 below the top of the text, not at the
        // middle of the box.
        const qreal cy = textTop + firstLine / 2;
        const qreal x = dir.atStart(inner, dp(kPagePillDot)).left();
        p.setPen(Qt::NoPen);
        p.setBrush(m_options.color);
        p.drawEllipse(QRectF(x, cy - dp(kPagePillDot) / 2, dp(kPagePillDot), dp(kPagePillDot)));
    }
    // Moves the text past the dot on the side where reading starts; without a dot the lead is 0
    // and the text begins at the padding.
    const QRectF text =
        dir.afterStart(QRectF(inner.left(), textTop, inner.width(), shaped.height()), leadWidth());
    shaped.draw(p, text, Qt::AlignLeading);
}

}  // namespace velora
