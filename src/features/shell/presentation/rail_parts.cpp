/*
 * Draws the pieces of the rail: destination items, foot buttons, the customise button and the user
 * block. They are HoverButtons that keep their values as members and paint themselves, blending
 * colours by the hover amount they are handed. Items and the user block also measure their text to
 * give a size, and that sum must match what their painting lays out, or text is cut or gaps
 * appear. Setters ignore an unchanged value and otherwise ask for a repaint.
 */
#include "features/shell/presentation/rail_parts.h"

#include "features/navigation/presentation/destination_icon.h"
#include "features/shell/presentation/shell_paint_p.h"
#include "kit/controls/alert_badge.h"
#include "kit/icon/ic.h"
#include "kit/theme/colour_roles.h"
#include "kit/theme/rounded_box.h"
#include "kit/theme/shadow_painter.h"

#include <QLinearGradient>
#include <QPainter>

namespace velora {

namespace {

namespace sp = shell_paint;

// Unscaled sizes; callers pass them through dp before use.
struct ItemMetrics {
    qreal hpad;
    qreal vpad;
    qreal radius;
};

// The phone is tested first, then the tablet, and other layouts fall through to the last line.
// Compact rails get the same numbers on both: 4, 7 and 11.
ItemMetrics metricsOf(const PosLayout& layout) {
    if (layout.isPhone()) {
        return {10, 8, 12};
    }
    if (layout.isTablet()) {
        return layout.compactRail() ? ItemMetrics{4, 7, 11} : ItemMetrics{4, 9, 11};
    }
    return layout.compactRail() ? ItemMetrics{4, 7, 11} : ItemMetrics{6, 11, 14};
}

QString titleOf(Destination destination) {
    return destinations::info(destination).title;
}

// Used by both sizeHint and paintButton, so that a title breaks into the same lines when measured
// and when drawn. `width` is in scaled pixels.
ShapedText shapeTitle(const QString& title, const TextStyle& style, qreal width) {
    ShapedTextOptions options;
    options.width = width;
    options.maxLines = 2;
    return ShapedText::shape(title, style, options);
}

}  // namespace

// The layout is copied, so an item keeps the sizes it was made with; a new layout needs a new
// item. The badge starts hidden, is shown by setFlags and gets its place in resizeEvent.
RailItem::RailItem(Destination destination, const PosLayout& layout, std::function<void()> onTap,
                   QWidget* parent)
    : HoverButton(parent), m_destination(destination), m_layout(layout) {
    setObjectName(QStringLiteral("railItem-") + destinations::name(destination));
    setAccessibleName(titleOf(destination));
    setFocusRadius(metricsOf(layout).radius);
    setOnTap(std::move(onTap));
    m_badge = new AlertBadge(17, this);
    m_badge->setObjectName(QStringLiteral("railItemAttention"));
    m_badge->hide();
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void RailItem::setFlags(Flags flags) {
    if (flags == m_flags) {
        return;
    }
    m_flags = flags;
    // The badge is a child widget and not part of paintButton, so it has to be switched here as
    // well as the flag.
    m_badge->setVisible(flags.attention);
    update();
}

bool RailItem::hasAttentionMark() const {
    return m_flags.attention;
}

void RailItem::setRotation(qreal degrees) {
    if (degrees != m_rotation) {
        m_rotation = degrees;
        update();
    }
}

void RailItem::setScale(qreal scale) {
    if (scale != m_scale) {
        m_scale = scale;
        update();
    }
}

void RailItem::setBleed(int pixels) {
    if (pixels != m_bleed) {
        m_bleed = pixels;
        // The badge is placed against the inset box, so it has to move with the bleed even when
        // the item's size stays the same.
        placeBadge();
        update();
    }
}

// The bleed is not counted. On the phone bar the width follows the title with a floor of 70: at
// scale 1 a title 40 wide gives 70 and one 60 wide gives 80. Elsewhere the layout fixes the width
// and a long title wraps to a second line, which adds to the height. Both sides are rounded up so
// that no fraction of a pixel is lost.
QSize RailItem::sizeHint() const {
    const ItemMetrics m = metricsOf(m_layout);
    const TextStyle style = AppText::railItem(T::ink2, m_layout.railItemFontSize());
    qreal width = 0;
    if (isPhoneBar()) {
        width = std::max(dp(70), sp::width(titleOf(m_destination), style) + 2 * dp(m.hpad));
    } else {
        width = dp(m_layout.railItemWidth());
    }
    // paintButton repeats this rule; change both together.
    const qreal gap = m_layout.railGap() >= 4 ? 4 : 3;
    const ShapedText title = shapeTitle(titleOf(m_destination), style, width - 2 * dp(m.hpad));
    const qreal height = 2 * dp(m.vpad) + dp(m_layout.railIconSize()) + dp(gap) + title.height();
    return QSize(int(std::ceil(width)), int(std::ceil(height)));
}

void RailItem::resizeEvent(QResizeEvent* event) {
    HoverButton::resizeEvent(event);
    placeBadge();
}

// Centres the badge on a point 4 inside the box's top end corner.
void RailItem::placeBadge() {
    const QSize s = m_badge->sizeHint();
    const QRect box = rect().adjusted(m_bleed, m_bleed, -m_bleed, -m_bleed);
    // The top end corner: the left in right to left.
    const int x = layoutDirection() == Qt::RightToLeft ? box.left() + dpi(4) - s.width() / 2
                                                       : box.right() + 1 - dpi(4) - s.width() / 2;
    // Clamped at 0 so the badge is not cut by the item's left or top edge. At scale 1 in right to
    // left, a badge 17 wide lands at 0 + 4 - 8 = -4 without bleed and is held at 0; with a bleed
    // of 10 it lands at 6.
    m_badge->setGeometry(std::max(0, x), std::max(0, box.top() + dpi(4) - s.height() / 2),
                         s.width(), s.height());
}

// The flags are tested in order of precedence, and hover counts only when none of lifted, active
// and editing is set.
void RailItem::paintButton(QPainter& p, const Look& look) {
    const ItemMetrics m = metricsOf(m_layout);
    QColor fg = T::ink2;
    QColor bg = T::clearOf(T::hoverTint);
    if (m_flags.lifted) {
        fg = T::brand;
        bg = T::white;
    } else if (m_flags.active) {
        fg = T::white;
        bg = Roles::accentFill.base;
    } else if (m_flags.editing) {
        bg = T::page;
    } else {
        fg = T::mix(T::ink2, T::brand, look.hover);
        bg = T::mix(T::clearOf(T::hoverTint), T::hoverTint, look.hover);
    }
    const QRectF r(rect().adjusted(m_bleed, m_bleed, -m_bleed, -m_bleed));
    // Moves the origin to the box's centre, turns and scales, then moves it back, so the centre
    // stays put. It applies to what is painted below, but not to the badge, which is a separate
    // widget.
    if (m_rotation != 0 || m_scale != 1) {
        p.translate(r.center());
        p.rotate(m_rotation);
        p.scale(m_scale, m_scale);
        p.translate(-r.center());
    }
    // Shadows go first so that the box covers their middle. The lifted one is tested first, as
    // with the colours.
    if (m_flags.lifted) {
        paintShadows(p, r, dp(m.radius),
                     {BoxShadow{T::withAlpha(T::brandDeep, 0x47), QPointF(0, 10), 24, 0}});
    } else if (m_flags.active) {
        paintShadows(p, r, dp(m.radius), T::lift(T::brand, 18, 71, 8));
    }
    paintRoundedBox(p, r, dp(m.radius), bg, m_flags.outlined ? T::brand : Roles::none(),
                    dp(m_flags.outlined ? 1.5 : 1));
    const qreal icon = dp(m_layout.railIconSize());
    const QRectF iconBox(r.center().x() - icon / 2, r.top() + dp(m.vpad), icon, icon);
    Ic::paint(p, iconBox, destinationIcon(m_destination), fg);
    const qreal gap = m_layout.railGap() >= 4 ? 4 : 3;
    const TextStyle style = AppText::railItem(fg, m_layout.railItemFontSize());
    // The title takes what is left under the icon. The parts follow the sum in sizeHint: padding,
    // icon, gap, title, padding.
    const QRectF textBox(r.left() + dp(m.hpad), iconBox.bottom() + dp(gap),
                         r.width() - 2 * dp(m.hpad), r.bottom() - iconBox.bottom() - dp(gap));
    shapeTitle(titleOf(m_destination), style, textBox.width())
        .draw(p, textBox, Qt::AlignHCenter | Qt::AlignTop);
}

RailFootButton::RailFootButton(PosIcon icon, const QString& tooltip, bool active,
                               std::function<void()> onTap, QWidget* parent)
    : HoverButton(parent), m_icon(icon), m_active(active) {
    setAccessibleName(tooltip);
    setTip(tooltip);
    setFocusRadius(11);
    setOnTap(std::move(onTap));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void RailFootButton::setActive(bool active) {
    if (active != m_active) {
        m_active = active;
        update();
    }
}

// The hover colours are worked out first and then replaced when the button is active, so hovering
// does not change an active one.
void RailFootButton::paintButton(QPainter& p, const Look& look) {
    const QRectF r(rect());
    QColor bg = T::mix(T::clearOf(T::hoverTint), T::hoverTint, look.hover);
    QColor icon = T::mix(T::muted, T::brand, look.hover);
    if (m_active) {
        paintShadows(p, r, dp(11), T::lift(T::brand, 14, 71, 6));
        bg = Roles::accentFill.base;
        icon = T::white;
    }
    paintRoundedBox(p, r, dp(11), bg);
    const qreal side = dp(18);
    Ic::paint(p, QRectF(r.center() - QPointF(side / 2, side / 2), QSizeF(side, side)), m_icon,
              icon);
}

RailEditButton::RailEditButton(bool compact, std::function<void()> onTap, QWidget* parent)
    : HoverButton(parent), m_compact(compact) {
    setObjectName(QStringLiteral("railEditButton"));
    setAccessibleName(QStringLiteral("تخصيص الشريط"));
    setTip(QStringLiteral("تخصيص الشريط"));
    setFocusRadius(11);
    setOnTap(std::move(onTap));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize RailEditButton::sizeHint() const {
    return m_compact ? dpSize(42, 42) : dpSize(76, 34);
}

// Two outlines cross over: at a hover of 0.25 the dashed one is drawn at 0.75 and the filled box
// at 0.25. At either end only one of them is painted.
void RailEditButton::paintButton(QPainter& p, const Look& look) {
    const QRectF r(rect());
    const QColor ink = T::mix(T::muted, T::brand, look.hover);
    // The dashed rest outline fades into the filled, bordered hover box.
    if (look.hover < 1) {
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        QPen pen(sp::hoverFill(T::line, 1 - look.hover), dp(1));
        // Qt counts dashes in pen widths, so the pattern grows with the scale.
        pen.setDashPattern({4, 3});
        p.setPen(pen);
        // The stroke is centred on its path, so the path is pulled in by half a pixel to keep a
        // thin line inside the widget.
        p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), dp(11), dp(11));
        p.restore();
    }
    if (look.hover > 0) {
        paintRoundedBox(p, r, dp(11), sp::hoverFill(T::hoverTint, look.hover),
                        sp::hoverFill(T::brand, look.hover), dp(1));
    }
    if (m_compact) {
        const qreal side = dp(16);
        Ic::paint(p, QRectF(r.center() - QPointF(side / 2, side / 2), QSizeF(side, side)),
                  PosIcon::edit, ink);
        return;
    }
    const TextStyle style = AppText::sans(11).withWeight(700).withColor(ink);
    const qreal label = sp::width(QStringLiteral("تخصيص"), style);
    const qreal icon = dp(13);
    // Pen and label are centred as one group, with the pen at its right end. At scale 1 a label 35
    // wide makes a total of 54: in a button 76 wide the pen spans 52 to 65 and the label's box 9
    // to 46, leaving the gap of 6.
    const qreal total = icon + dp(6) + label;
    const qreal right = r.center().x() + total / 2;
    Ic::paint(p, QRectF(right - icon, r.center().y() - icon / 2, icon, icon), PosIcon::edit, ink);
    sp::text(p, QStringLiteral("تخصيص"), style,
             QRectF(right - total - dp(2), 0, label + dp(2), r.height()), Qt::AlignCenter);
}

RailUser::RailUser(QString name, QString role, std::optional<QString> pharmacy,
                   const PosLayout& layout, std::function<void()> onTap, QWidget* parent)
    : HoverButton(parent),
      m_name(std::move(name)),
      m_role(std::move(role)),
      m_pharmacy(std::move(pharmacy)),
      m_layout(layout) {
    setObjectName(QStringLiteral("railUser"));
    // Reads the member, since the parameter has been moved from.
    setAccessibleName(m_name);
    setTip(QStringLiteral("تبديل الشفت"));
    setFocusRadius(12);
    setOnTap(std::move(onTap));
}

// The width is the rail's own less its side padding, and the height is worked out for exactly that
// width.
QSize RailUser::sizeHint() const {
    const int w =
        dpi(m_layout.railWidth() - m_layout.railPadding().left() - m_layout.railPadding().right());
    return QSize(w, heightForWidth(w));
}

// Adds up the block from top to bottom in the order paintButton draws it, so a change to a gap
// there belongs here too. Compact without a pharmacy is avatar + 5 + name + 10 + 1; the full form
// is avatar + 8 + name + 2 + role + 18 + 1.
int RailUser::heightForWidth(int width) const {
    const bool compact = m_layout.compactRail();
    qreal h = dp(m_layout.railAvatarSize()) + dp(compact ? 5 : 8);
    ShapedTextOptions two;
    two.width = width;
    two.maxLines = 2;
    h += ShapedText::shape(m_name, AppText::railUserName(), two).height();
    if (!compact) {
        h += dp(2) + ShapedText::shape(m_role, AppText::railUserRole(), two).height();
    }
    if (m_pharmacy) {
        // `two` is reused, so this narrower width must come after name and role are shaped. It
        // leaves 7 on each side of the chip's text, and the 6 added to the height is 3 above and 3
        // below.
        two.width = width - dp(14);
        h += dp(compact ? 4 : 6) +
             ShapedText::shape(*m_pharmacy, AppText::sans(10.5).withWeight(600), two).height() +
             dp(6);
    }
    // Blank space under the block, then the dividing line.
    h += dp(compact ? 10 : 18) + dp(1);
    return int(std::ceil(h));
}

void RailUser::paintButton(QPainter& p, const Look& look) {
    const bool compact = m_layout.compactRail();
    const QRectF r(rect());
    const qreal avatar = dp(m_layout.railAvatarSize());
    const QRectF circle(r.center().x() - avatar / 2, 0, avatar, avatar);
    // Hover makes the avatar's shadow larger and stronger, from 12 and 64 at rest to 14 and 102.
    paintShadows(p, circle, avatar / 2,
                 T::lift(T::brand, sp::lerp(12, 14, look.hover),
                         int(std::lround(sp::lerp(64, 102, look.hover))), 4));
    QLinearGradient g(circle.topLeft(), circle.bottomRight());
    g.setColorAt(0, Roles::accentMint);
    g.setColorAt(1, T::brand);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(g);
    p.setPen(Qt::NoPen);
    p.drawEllipse(circle);
    const qreal dot = dp(compact ? 11 : 14);
    const QRectF dotBox(circle.left() + dp(1), circle.bottom() - dp(1) - dot, dot, dot);
    p.setBrush(T::green);
    p.setPen(QPen(T::white, dp(compact ? 2 : 2.5)));
    p.drawEllipse(dotBox);
    p.restore();
    const qreal icon = avatar * 0.46;
    Ic::paint(p, QRectF(circle.center() - QPointF(icon / 2, icon / 2), QSizeF(icon, icon)),
              PosIcon::user, T::white);
    // y runs down the block, and each part moves it on by its own height. The gaps are those of
    // heightForWidth.
    qreal y = circle.bottom() + dp(compact ? 5 : 8);
    ShapedTextOptions two;
    two.width = r.width();
    two.maxLines = 2;
    // Only the colour changes with hover, so the name keeps the line breaks it was measured with.
    const TextStyle nameStyle = AppText::railUserName().withColor(
        T::mix(AppText::railUserName().color, T::brand, look.hover));
    const ShapedText name = ShapedText::shape(m_name, nameStyle, two);
    name.draw(p, QRectF(0, y, r.width(), name.height()), Qt::AlignHCenter);
    y += name.height();
    if (!compact) {
        y += dp(2);
        const ShapedText role = ShapedText::shape(m_role, AppText::railUserRole(), two);
        role.draw(p, QRectF(0, y, r.width(), role.height()), Qt::AlignHCenter);
        y += role.height();
    }
    if (m_pharmacy) {
        y += dp(compact ? 4 : 6);
        two.width = r.width() - dp(14);
        const ShapedText chip = ShapedText::shape(
            *m_pharmacy, AppText::sans(10.5).withWeight(600).withColor(T::brandDeep), two);
        // The chip hugs its shaped text, not the full width: text 60 by 14 gives a box 74 by 20 at
        // scale 1, with fully round ends of radius 10.
        const QRectF chipBox(r.center().x() - chip.width() / 2 - dp(7), y, chip.width() + dp(14),
                             chip.height() + dp(6));
        paintRoundedBox(p, chipBox, chipBox.height() / 2, T::hoverTint);
        chip.draw(p, chipBox.adjusted(dp(7), dp(3), -dp(7), -dp(3)), Qt::AlignHCenter);
    }
    // Drawn from the widget's bottom edge and not from y, in the last dp(1) that heightForWidth
    // sets aside.
    p.fillRect(QRectF(0, r.height() - dp(1), r.width(), dp(1)), T::line);
}

}  // namespace velora
