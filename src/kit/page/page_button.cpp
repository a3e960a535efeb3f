#include "kit/page/page_button.h"

#include <QPainter>

#include <cmath>

#include "kit/icon/ic.h"
#include "kit/page/page_paint_p.h"
#include "kit/text/shaped_text.h"
#include "kit/theme/display_scale.h"

namespace velora {

namespace {

constexpr qreal kPageButtonPadH = 18;
constexpr qreal kPageButtonPadV = 11;
constexpr qreal kPageButtonRadius = 12;
constexpr qreal kPageButtonIcon = 17;
constexpr qreal kPageButtonGap = 8;
constexpr qreal kPillHeight = 44;
constexpr qreal kCircle = 44;

TextStyle pageButtonLabelStyle() {
    return AppText::sans(14).withWeight(700);
}

QColor kindFill(PageButtonKind kind) {
    switch (kind) {
        case PageButtonKind::brand:
            return T::brand;
        case PageButtonKind::orange:
            return T::orange;
        case PageButtonKind::ghost:
            return T::white;
    }
    return T::brand;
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
    setFocusRadius(m_circular || m_spec.pill ? 22 : kPageButtonRadius);
    setSizePolicy(m_spec.expand ? QSizePolicy::Expanding : QSizePolicy::Preferred,
                  QSizePolicy::Fixed);
    if (m_circular) {
        setTip(m_spec.label);
    }
    setOnTap(m_spec.onTap);
}

QColor PageButton::fill() const {
    return isEnabledButton() ? kindFill(m_spec.kind) : T::line;
}

QColor PageButton::content() const {
    if (!isEnabledButton()) {
        return T::muted;
    }
    if (m_spec.kind == PageButtonKind::ghost) {
        return T::mix(T::ink2, T::brand, look().hover);
    }
    return T::white;
}

QColor PageButton::border() const {
    if (m_spec.kind != PageButtonKind::ghost) {
        return Qt::transparent;
    }
    return isEnabledButton() ? T::mix(T::line, T::brand, look().hover) : T::line;
}

qreal PageButton::lift() const {
    if (m_circular || !isEnabledButton()) {
        return 0;
    }
    const Look l = look();
    return l.hover * (1 - l.press);
}

qreal PageButton::contentWidth() const {
    const qreal icon = m_spec.icon ? dp(kPageButtonIcon) + dp(kPageButtonGap) : 0;
    return icon + ShapedText::naturalWidth(m_spec.label, pageButtonLabelStyle()) +
           2 * ShapedText::kClear;
}

qreal PageButton::labelRoom() const {
    const qreal icon = m_spec.icon ? dp(kPageButtonIcon) + dp(kPageButtonGap) : 0;
    return std::max<qreal>(0, width() - 2 * dp(kPageButtonPadH) - icon);
}

qreal PageButton::labelScale() const {
    const qreal natural =
        ShapedText::naturalWidth(m_spec.label, pageButtonLabelStyle()) + 2 * ShapedText::kClear;
    return natural > 0 ? std::min<qreal>(1, labelRoom() / natural) : 1;
}

QSize PageButton::sizeHint() const {
    if (m_circular) {
        return dpSize(kCircle, kCircle);
    }
    const qreal line = ShapedText::lineHeight(pageButtonLabelStyle());
    qreal h = std::max(line, dp(kPageButtonIcon)) + 2 * dp(kPageButtonPadV);
    if (m_spec.pill) {
        h = std::max(std::max(line, dp(kPageButtonIcon)), dp(kPillHeight));
    }
    const qreal w = contentWidth() + 2 * dp(kPageButtonPadH);
    return {static_cast<int>(std::ceil(w)), static_cast<int>(std::ceil(h))};
}

QSize PageButton::minimumSizeHint() const {
    if (m_circular) {
        return sizeHint();
    }
    const qreal icon = m_spec.icon ? dp(kPageButtonIcon) + dp(kPageButtonGap) : 0;
    return {static_cast<int>(std::ceil(2 * dp(kPageButtonPadH) + icon + dp(24))),
            sizeHint().height()};
}

void PageButton::paintButton(QPainter& painter, const Look&) {
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor fg = content();
    if (m_circular) {
        const qreal side = std::min(width(), height());
        const QRectF circle((width() - side) / 2, (height() - side) / 2, side, side);
        page_paint::roundedBox(painter, circle, side / 2, fill(), border());
        const qreal icon = dp(kPageButtonIcon);
        Ic::paint(painter,
                  QRectF(circle.center() - QPointF(icon / 2, icon / 2), QSizeF(icon, icon)),
                  m_spec.icon.value_or(PosIcon::menu), fg);
        return;
    }
    const QRectF box = QRectF(rect()).translated(0, -dp(1) * lift());
    const qreal radius = m_spec.pill ? box.height() / 2 : dp(kPageButtonRadius);
    page_paint::roundedBox(painter, box, radius, fill(), border());

    // The row of icon and label, at the start (or centred with `expand`).
    const QRectF inner = box.adjusted(dp(kPageButtonPadH), 0, -dp(kPageButtonPadH), 0);
    const qreal natural =
        ShapedText::naturalWidth(m_spec.label, pageButtonLabelStyle()) + 2 * ShapedText::kClear;
    const qreal label = std::min(natural, labelRoom());
    const qreal iconPart = m_spec.icon ? dp(kPageButtonIcon) + dp(kPageButtonGap) : 0;
    const qreal row = iconPart + label;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    qreal start = 0;  // distance of the row's start edge from inner's start edge
    if (m_spec.expand) {
        start = (inner.width() - row) / 2;
    }
    // In physical coordinates: the row's start edge.
    const qreal startX = rtl ? inner.right() - start : inner.left() + start;
    if (m_spec.icon) {
        const qreal side = dp(kPageButtonIcon);
        const qreal x = rtl ? startX - side : startX;
        Ic::paint(painter, QRectF(x, inner.center().y() - side / 2, side, side), *m_spec.icon, fg);
    }
    const qreal labelStart = rtl ? startX - iconPart - label : startX + iconPart;
    page_paint::fitLine(painter, m_spec.label, pageButtonLabelStyle().withColor(fg),
                        QRectF(labelStart, inner.top(), label, inner.height()), Qt::AlignHCenter,
                        layoutDirection());
}

}  // namespace velora
