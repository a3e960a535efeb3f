#include "kit/page/page_button.h"
#include "kit/layout/paint_direction.h"

#include <QPainter>

#include <cmath>

#include "kit/icon/ic.h"
#include "kit/page/page_paint_p.h"
#include "kit/text/shaped_text.h"
#include "kit/theme/display_scale.h"
#include "kit/theme/kit_styles.h"

namespace velora {

namespace {

constexpr qreal kPillHeight = 44;
constexpr qreal kCircle = 44;

const ButtonStyle& pageButtonStyle(PageButtonKind kind) {
    switch (kind) {
        case PageButtonKind::brand:
            return ButtonStyle::pageBrand;
        case PageButtonKind::orange:
            return ButtonStyle::pageWarn;
        case PageButtonKind::ghost:
            return ButtonStyle::pageGhost;
    }
    return ButtonStyle::pageBrand;
}

}  // namespace

PageButton::PageButton(PageButtonOptions spec, QWidget* parent)
    : PageButton(std::move(spec), false, parent) {}

PageButton* PageButton::onPhone(PageButtonOptions spec, QWidget* parent) {
    return new PageButton(std::move(spec), true, parent);
}

PageButton::PageButton(PageButtonOptions spec, bool circular, QWidget* parent)
    : HoverButton(parent), m_spec(std::move(spec)), m_circular(circular) {
    setObjectName(QStringLiteral("pageButton"));
    setAccessibleName(m_spec.label);
    setFocusRadius(m_circular || m_spec.pill ? 22 : style().radius);
    setSizePolicy(m_spec.expand ? QSizePolicy::Expanding : QSizePolicy::Preferred,
                  QSizePolicy::Fixed);
    if (m_circular) {
        setTip(m_spec.label);
    }
    setOnTap(m_spec.onTap);
}

const ButtonStyle& PageButton::style() const {
    return pageButtonStyle(m_spec.kind);
}

QColor PageButton::fill() const {
    return style().fill(isEnabledButton());
}

QColor PageButton::content() const {
    return style().ink(isEnabledButton(), look().hover);
}

QColor PageButton::border() const {
    return style().border(isEnabledButton(), look().hover);
}

qreal PageButton::lift() const {
    if (m_circular || !isEnabledButton()) {
        return 0;
    }
    const Look l = look();
    return l.hover * (1 - l.press);
}

qreal PageButton::contentWidth() const {
    const qreal icon = m_spec.icon ? dp(style().iconSide) + dp(style().gap) : 0;
    return icon + ShapedText::naturalWidth(m_spec.label, style().label()) + 2 * ShapedText::kClear;
}

qreal PageButton::labelRoom() const {
    const qreal icon = m_spec.icon ? dp(style().iconSide) + dp(style().gap) : 0;
    return std::max<qreal>(0, width() - 2 * dp(style().padding) - icon);
}

qreal PageButton::labelScale() const {
    const qreal natural =
        ShapedText::naturalWidth(m_spec.label, style().label()) + 2 * ShapedText::kClear;
    return natural > 0 ? std::min<qreal>(1, labelRoom() / natural) : 1;
}

QSize PageButton::sizeHint() const {
    if (m_circular) {
        return dpSize(kCircle, kCircle);
    }
    const qreal line = ShapedText::lineHeight(style().label());
    qreal h = std::max(line, dp(style().iconSide)) + 2 * dp(style().padV);
    if (m_spec.pill) {
        h = std::max(std::max(line, dp(style().iconSide)), dp(kPillHeight));
    }
    const qreal w = contentWidth() + 2 * dp(style().padding);
    return {static_cast<int>(std::ceil(w)), static_cast<int>(std::ceil(h))};
}

QSize PageButton::minimumSizeHint() const {
    if (m_circular) {
        return sizeHint();
    }
    const qreal icon = m_spec.icon ? dp(style().iconSide) + dp(style().gap) : 0;
    return {static_cast<int>(std::ceil(2 * dp(style().padding) + icon + dp(24))),
            sizeHint().height()};
}

void PageButton::paintButton(QPainter& painter, const Look&) {
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor fg = content();
    if (m_circular) {
        const qreal side = std::min(width(), height());
        const QRectF circle((width() - side) / 2, (height() - side) / 2, side, side);
        paintRoundedBox(painter, circle, side / 2, fill(), border());
        const qreal icon = dp(style().iconSide);
        Ic::paint(painter,
                  QRectF(circle.center() - QPointF(icon / 2, icon / 2), QSizeF(icon, icon)),
                  m_spec.icon.value_or(PosIcon::menu), fg);
        return;
    }
    const QRectF box = QRectF(rect()).translated(0, -dp(1) * lift());
    const qreal radius = m_spec.pill ? box.height() / 2 : dp(style().radius);
    paintRoundedBox(painter, box, radius, fill(), border());

    // The row of icon and label, at the start (or centred with `expand`).
    const QRectF inner = box.adjusted(dp(style().padding), 0, -dp(style().padding), 0);
    const qreal natural =
        ShapedText::naturalWidth(m_spec.label, style().label()) + 2 * ShapedText::kClear;
    const qreal label = std::min(natural, labelRoom());
    const qreal iconPart = m_spec.icon ? dp(style().iconSide) + dp(style().gap) : 0;
    const qreal row = iconPart + label;
    const PaintDirection dir(this);
    qreal start = 0;  // distance of the row's start edge from inner's start edge
    if (m_spec.expand) {
        start = (inner.width() - row) / 2;
    }
    auto run = dir.from(inner, start);
    if (m_spec.icon) {
        const qreal side = dp(style().iconSide);
        Ic::paint(painter, run.take(side, side, dp(style().gap)), *m_spec.icon, fg);
    }
    const qreal labelLeft = run.take(label, 0).left();
    page_paint::fitLine(painter, m_spec.label, style().label().withColor(fg),
                        QRectF(labelLeft, inner.top(), label, inner.height()), Qt::AlignHCenter,
                        layoutDirection());
}

}  // namespace velora
