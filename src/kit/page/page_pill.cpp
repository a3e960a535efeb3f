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
    options.maxLines = std::max(1, maxLines);
    options.singleLine = maxLines <= 1;
    options.direction = direction;
    return options;
}

}  // namespace

PagePill::PagePill(PagePillOptions spec, QWidget* parent)
    : QWidget(parent), m_spec(std::move(spec)) {
    setObjectName(QStringLiteral("pagePill"));
    setAccessibleName(m_spec.label);
    // A label that may wrap takes the height its width gives it.
    QSizePolicy policy(QSizePolicy::Maximum,
                       m_spec.maxLines > 1 ? QSizePolicy::Preferred : QSizePolicy::Fixed);
    policy.setHeightForWidth(m_spec.maxLines > 1);
    setSizePolicy(policy);
}

TextStyle PagePill::labelStyle(const QColor& color) {
    return AppText::sans(11.5).withWeight(700).withColor(color);
}

QColor PagePill::fill() const {
    if (m_spec.background) {
        return *m_spec.background;
    }
    QColor tint = m_spec.color;
    tint.setAlphaF(m_spec.color.alphaF() * 0.1f);
    return tint;
}

qreal PagePill::leadWidth() const {
    return m_spec.dot ? dp(kPagePillDot) + dp(kPagePillGap) : 0;
}

qreal PagePill::labelRoomAt(int width) const {
    return std::max<qreal>(1, width - 2 * dp(kPagePillPadH) - leadWidth());
}

int PagePill::lineCountAt(int width) const {
    return static_cast<int>(
        ShapedText::shape(m_spec.label, labelStyle(m_spec.color),
                          labelOptions(labelRoomAt(width), m_spec.maxLines, layoutDirection()))
            .lines()
            .size());
}

QSize PagePill::sizeHint() const {
    const TextStyle style = labelStyle(m_spec.color);
    const qreal w = 2 * dp(kPagePillPadH) + leadWidth() +
                    ShapedText::naturalWidth(m_spec.label, style) + 2 * ShapedText::kClear;
    const qreal h = 2 * dp(kPagePillPadV) + ShapedText::lineHeight(style);
    return {static_cast<int>(std::ceil(w)), static_cast<int>(std::ceil(h))};
}

QSize PagePill::minimumSizeHint() const {
    const qreal w = 2 * dp(kPagePillPadH) + leadWidth() + dp(24);
    return {static_cast<int>(std::ceil(w)), sizeHint().height()};
}

int PagePill::heightForWidth(int width) const {
    const ShapedText shaped =
        ShapedText::shape(m_spec.label, labelStyle(m_spec.color),
                          labelOptions(labelRoomAt(width), m_spec.maxLines, layoutDirection()));
    return static_cast<int>(std::ceil(2 * dp(kPagePillPadV) + shaped.height()));
}

void PagePill::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect());
    const qreal radius = std::min(box.height() / 2, dp(999));
    paintRoundedBox(p, box, radius, fill());

    const PaintDirection dir(this);
    const QRectF inner =
        box.adjusted(dp(kPagePillPadH), dp(kPagePillPadV), -dp(kPagePillPadH), -dp(kPagePillPadV));
    const ShapedText shaped =
        ShapedText::shape(m_spec.label, labelStyle(m_spec.color),
                          labelOptions(labelRoomAt(width()), m_spec.maxLines, layoutDirection()));
    const qreal textTop = inner.center().y() - shaped.height() / 2;
    if (m_spec.dot) {
        // Beside the first line.
        const qreal firstLine =
            shaped.lines().isEmpty() ? shaped.height() : shaped.lineRect(0, inner, {}).height();
        const qreal cy = textTop + firstLine / 2;
        const qreal x = dir.atStart(inner, dp(kPagePillDot)).left();
        p.setPen(Qt::NoPen);
        p.setBrush(m_spec.color);
        p.drawEllipse(QRectF(x, cy - dp(kPagePillDot) / 2, dp(kPagePillDot), dp(kPagePillDot)));
    }
    const QRectF text =
        dir.afterStart(QRectF(inner.left(), textTop, inner.width(), shaped.height()), leadWidth());
    shaped.draw(p, text, Qt::AlignLeading);
}

}  // namespace velora
