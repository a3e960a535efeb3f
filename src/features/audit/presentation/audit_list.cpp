/*
 * Paints the audit rows by hand in one widget and turns mouse and keyboard input into taps on
 * them. setItems stores the flat item list, and measure() gives each item a top and a height;
 * painting, hit testing and repaint areas read those two arrays. The row sizes in paintEvent
 * repeat the ones in measure(), so a change to one needs the same change in the other. Clicks and
 * keys both end in tap(), which calls the handler. An index of -1 means none, and day heads can't
 * be hovered, focused or tapped.
 */
#include "features/audit/presentation/audit_list.h"

#include "features/audit/presentation/audit_kind_style.h"
#include "kit/icon/ic.h"
#include "kit/overlay/overlay_host.h"
#include "kit/theme/app_text.h"
#include "kit/theme/audit_roles.h"
#include "kit/theme/display_scale.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace velora {

namespace {

// Counted in the item's measured height, so the strip below a card still belongs to that card for
// hovering and clicking.
constexpr qreal kGap = 6;  // below every row
constexpr qreal kRadius = 12;
constexpr qreal kInset = 14;  // inner start and end space of a card

// The width can go negative once tile and clock are taken off a narrow list; it then counts as
// zero.
QString elided(const QString& text, const QFont& font, int width) {
    return QFontMetrics(font).elidedText(text, Qt::ElideRight, std::max(0, width));
}

// Leaves its font and pen set on the painter, so later drawing must set its own. AlignAbsolute
// keeps left and right literal; without it a right-to-left painter would swap them.
void drawLine(QPainter& p, const QRect& r, const QString& text, const TextStyle& style,
              Qt::Alignment align = Qt::AlignRight) {
    const QFont font = style.font();
    p.setFont(font);
    p.setPen(style.color);
    p.drawText(r, align | Qt::AlignAbsolute | Qt::AlignVCenter, elided(text, font, r.width()));
}

// A card's fill and frame by the row's class.
struct CardLook {
    QColor fill;
    QColor edge;
};

// Quiet rows are filled while hovered and otherwise not. The hover edge is set after the switch,
// so it replaces the edge of all four classes, the quiet one's missing edge included.
CardLook lookOf(AuditRowClass look, bool hovered) {
    CardLook c;
    switch (look) {
        case AuditRowClass::reopen:
            c = {AuditRoles::reopenRowFill, AuditRoles::reopenRowEdge};
            break;
        case AuditRowClass::failed:
            c = {AuditRoles::failedRowFill, AuditRoles::failedRowEdge};
            break;
        case AuditRowClass::quiet:
            c = {hovered ? Roles::surface.base : Roles::none(), Roles::none()};
            break;
        case AuditRowClass::plain:
            c = {Roles::surface.base, Roles::surface.strong};
            break;
    }
    if (hovered)
        c.edge = Roles::accent.base;
    return c;
}

// An edge with zero alpha gets no pen. The focus ring comes last, over the edge, and is inset so
// that its wider stroke stays within the card.
void drawCard(QPainter& p, const QRectF& r, const CardLook& look, bool focused) {
    p.setBrush(look.fill);
    p.setPen(look.edge.alpha() ? QPen(look.edge, 1) : Qt::NoPen);
    p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), dp(kRadius), dp(kRadius));
    if (focused) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(Roles::accent.base, dp(2)));
        p.drawRoundedRect(r.adjusted(1, 1, -1, -1), dp(kRadius), dp(kRadius));
    }
}

// The icon tile at the start (right) edge; returns the space it takes.
int drawTile(QPainter& p, const QRect& row, qreal side, qreal icon, PosIcon glyph,
             const QColor& tint, const QColor& ink) {
    // QRect's right() and center() name pixels inside the rect, hence the two + 1. In a row 38
    // high starting at 0 the centre is 18, and 18 - 19 + 1 puts a 38 tile at 0.
    const QRectF tile(row.right() - dp(side) + 1, row.center().y() - dp(side) / 2 + 1, dp(side),
                      dp(side));
    p.setPen(Qt::NoPen);
    p.setBrush(tint);
    p.drawRoundedRect(tile, dp(10), dp(10));
    const qreal pad = (dp(side) - dp(icon)) / 2;
    Ic::paint(p, tile.adjusted(pad, pad, -pad, -pad), glyph, ink);
    // The tile and a gap of 12: a 38 tile takes 50 of the row's width, a 30 one 42, before
    // scaling.
    return static_cast<int>(dp(side) + dp(12));
}

}  // namespace

AuditList::AuditList(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("auditList"));
    setFocusPolicy(Qt::StrongFocus);
    // Moves must arrive with no button held, or rows would light up during a drag alone.
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    // A layout gives the list exactly the height that heightForWidth returns, so it is neither
    // squeezed nor stretched against its measured rows.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// Judged by the overlay host's layout, not by this widget's own height, which grows with the
// number of items.
bool AuditList::shortScreen() const {
    return OverlayHost::layoutOf(this).height() <= 700;
}

bool AuditList::phone() const {
    return OverlayHost::layoutOf(this).isPhone();
}

// Hover and press are dropped because their indexes belong to the old list; a press begun before
// the swap then can't tap another item on release. The current row is kept by position, not by
// identity, and cleared when that position is past the end or now holds a day head.
void AuditList::setItems(std::vector<AuditListItem> items) {
    m_items = std::move(items);
    m_hovered = m_pressed = -1;
    if (m_current >= static_cast<int>(m_items.size()) || (m_current >= 0 && !clickable(m_current)))
        m_current = -1;
    // Comes before updateGeometry, since the layout then asks for the new total.
    measure();
    updateGeometry();
    update();
}

void AuditList::measure() {
    const bool tight = shortScreen();
    const bool compact = phone();
    m_tops.assign(m_items.size(), 0);
    m_heights.assign(m_items.size(), 0);
    qreal y = 0;
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        const AuditListItem& item = m_items[i];
        qreal h = 0;
        if (const auto* head = std::get_if<AuditDayHeadItem>(&item)) {
            // A later head gets 18 + 18 + 8 = 44 and the first one 26; on a short screen these are
            // 36 and 24.
            h = (head->first ? 0 : (tight ? 12 : 18)) + 18 + (tight ? 6 : 8);
        } else if (const auto* e = std::get_if<AuditEventItem>(&item)) {
            const bool quiet = e->look == AuditRowClass::quiet;
            const qreal pad = quiet || tight ? 8 : 11;
            // The tile's height is the minimum. A plain row with facts has 19 + 17 = 36 of text,
            // less than its 38 tile, and comes to 38 + 22 + 6 = 66. A reopened row with facts has
            // 21 + 36 + 17 = 74 and comes to 102.
            qreal text = quiet ? 17 : (e->look == AuditRowClass::reopen ? 21 : 19);
            // Two reason lines are reserved even for a short or empty reason, so the height
            // doesn't depend on how the text wraps.
            if (e->look == AuditRowClass::reopen)
                text += 2 * 18;
            if (!e->facts.isEmpty())
                text += 17;
            h = std::max(text, quiet ? 30.0 : 38.0) + 2 * pad + kGap;
        } else if (std::holds_alternative<AuditFailRunItem>(item)) {
            h = 38 + 2 * (tight ? 8 : 11) + kGap;
        } else if (std::holds_alternative<AuditSittingItem>(item)) {
            // An open sitting has no gap, so its first price line touches it; the line marked last
            // carries the gap instead.
            const bool open = std::get<AuditSittingItem>(item).open;
            h = 38 + 2 * (tight ? 8 : 11) + (open ? 0 : kGap);
        } else {
            const bool last = std::get<AuditPriceLineItem>(item).lastOfSitting;
            // The phone form stacks the product over the prices, hence 54 instead of 40.
            h = (compact ? 54 : 40) + (last ? kGap : 0);
        }
        // The running sum stays unrounded and each height is the difference of two rounded edges,
        // so items meet without cracks or overlaps. If two items scaled to 82.5 each, the tops
        // would be 0 and 83 and the heights 83 and 82, ending at 165.
        m_tops[i] = static_cast<int>(std::lround(y));
        y += dp(h);
        m_heights[i] = static_cast<int>(std::lround(y)) - m_tops[i];
    }
    m_total = static_cast<int>(std::lround(y));
}

QSize AuditList::sizeHint() const {
    return {static_cast<int>(dp(600)), m_total};
}

// The width plays no part: texts are elided or held to a fixed number of lines, so a narrower list
// doesn't need more height for them.
int AuditList::heightForWidth(int) const {
    return m_total;
}

// An index out of range, -1 included, gives an empty rect. Passing that to update() repaints
// nothing, which the hover code relies on.
QRect AuditList::itemRect(int index) const {
    if (index < 0 || index >= static_cast<int>(m_items.size()))
        return {};
    return {0, m_tops[index], width(), m_heights[index]};
}

// Finds the first top beyond the point and steps back one, which needs m_tops in ascending order.
// With tops 0, 26 and 92, y = 50 stops at 92 and gives index 1. A point above the first top, an
// empty list or a day head gives -1.
int AuditList::itemAt(const QPoint& point) const {
    const auto it = std::upper_bound(m_tops.begin(), m_tops.end(), point.y());
    if (it == m_tops.begin())
        return -1;
    const int index = static_cast<int>(std::distance(m_tops.begin(), it)) - 1;
    return clickable(index) ? index : -1;
}

// Doubles as the bounds check for its callers, so the range is tested before the item is looked
// at.
bool AuditList::clickable(int index) const {
    return index >= 0 && index < static_cast<int>(m_items.size()) &&
           !std::holds_alternative<AuditDayHeadItem>(m_items[index]);
}

void AuditList::setCurrent(int index) {
    m_current = clickable(index) ? index : -1;
    update();
}

void AuditList::tap(int index) {
    if (clickable(index) && m_onTap) {
        // The handler may replace the items (a sitting opening): tap a copy.
        const AuditListItem item = m_items[index];
        m_onTap(item);
    }
}

void AuditList::step(int delta) {
    const int n = static_cast<int>(m_items.size());
    // With no current row, moving down starts before the first item and moving up after the last,
    // so the first step lands on that end of the list.
    int i = m_current < 0 ? (delta > 0 ? -1 : n) : m_current;
    do {
        i += delta;
    } while (i >= 0 && i < n && !clickable(i));
    // Running off either end keeps the current row: no wrapping, and no signal.
    if (i < 0 || i >= n)
        return;
    setCurrent(i);
    emit currentMoved(itemRect(i));
}

void AuditList::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setLayoutDirection(Qt::RightToLeft);
    const QRect visible = event->rect();
    const bool tight = shortScreen();
    const bool compact = phone();
    // Starts at the item covering the top of the area to repaint and stops past its bottom, so a
    // long list costs no more than the part on show.
    auto first = std::upper_bound(m_tops.begin(), m_tops.end(), visible.top());
    std::size_t i = first == m_tops.begin() ? 0 : std::distance(m_tops.begin(), first) - 1;
    for (; i < m_items.size() && m_tops[i] <= visible.bottom(); ++i) {
        const int index = static_cast<int>(i);
        const QRect full = itemRect(index);
        const bool hovered = index == m_hovered;
        const bool focused = hasFocus() && index == m_current;
        const AuditListItem& item = m_items[i];
        if (const auto* head = std::get_if<AuditDayHeadItem>(&item)) {
            // Placed from the bottom up, so a later head's extra room falls above its label. For a
            // 44 high head at 0, 43 - 8 - 18 + 1 = 18: 18 above the label, 8 below it.
            const int below = static_cast<int>(dp(tight ? 6 : 8));
            const QRect line(0, full.bottom() - below - static_cast<int>(dp(18)) + 1, width(),
                             static_cast<int>(dp(18)));
            const TextStyle style = AppText::sans(12).withWeight(800).withColor(Roles::quiet.base);
            const int textWidth = QFontMetrics(style.font()).horizontalAdvance(head->label);
            drawLine(p, line, head->label, style);
            p.setPen(QPen(Roles::surface.strong, 1));
            const int y = line.center().y();
            p.drawLine(0, y, width() - textWidth - static_cast<int>(dp(10)), y);
            continue;
        }
        if (const auto* line = std::get_if<AuditPriceLineItem>(&item)) {
            QRectF card(full.left(), full.top(), full.width(),
                        full.height() - (line->lastOfSitting ? dp(kGap) : 0));
            QPainterPath path;
            // The last change is square at the top and rounded at the bottom: a rounded rect
            // joined to a plain one that stops a radius short. Winding fill counts their overlap
            // as inside, where odd-even would leave a hole; simplified() merges the two so that
            // the outline shows no inner edges.
            path.setFillRule(Qt::WindingFill);
            path.addRect(card.adjusted(0.5, 0, -0.5, line->lastOfSitting ? -dp(kRadius) : 0));
            if (line->lastOfSitting)
                path.addRoundedRect(card.adjusted(0.5, 0, -0.5, -0.5), dp(kRadius), dp(kRadius));
            p.setPen(Qt::NoPen);
            p.setBrush(hovered ? Roles::pageGround : Roles::surface.base);
            p.drawPath(path.simplified());
            p.setPen(QPen(Roles::surface.strong, 1));
            p.setBrush(Qt::NoBrush);
            p.drawPath(path.simplified());
            // A softer line parts this change from the row above, drawn after the frame so that it
            // lies on top.
            p.setPen(QPen(Roles::surface.soft, 1));
            p.drawLine(QPointF(card.left() + 1, card.top() + 0.5),
                       QPointF(card.right() - 1, card.top() + 0.5));
            if (focused) {
                p.setPen(QPen(Roles::accent.base, dp(2)));
                p.drawRect(card.adjusted(2, 2, -2, -2));
            }
            // 64 is the inset of 14, the 38 tile and its gap of 12, so products line up with the
            // sitting's title. The phone form gives up that indent.
            const int start = static_cast<int>(dp(compact ? kInset : 64));
            const QRect body = card.toRect().adjusted(static_cast<int>(dp(kInset)), 0, -start, 0);
            const TextStyle name = AppText::sans(13).withWeight(700).withColor(Roles::ink.base);
            const TextStyle mono = AppText::mono(12.5).withColor(Roles::ink.base);
            const TextStyle grey = AppText::mono(12.5).withColor(Roles::quiet.base);
            const QColor percentInk = line->percentTone == Tone::warn ? AuditRoles::override.base
                                      : line->percentTone == Tone::ok ? AuditRoles::cut
                                                                      : Roles::quiet.base;
            const int percentWidth = static_cast<int>(dp(64));
            // From the left come the clock, the percent and the prices, then the product in what
            // remains. The phone form has no clock, so its percent moves to the left edge.
            const int timeWidth = compact ? 0 : static_cast<int>(dp(64));
            QRect percentBox(body.left() + timeWidth, body.top(), percentWidth, body.height());
            // Figures are laid out left to right; in a right-to-left run their signs and arrows
            // could land on the wrong side of the digits.
            p.setLayoutDirection(Qt::LeftToRight);
            drawLine(p, percentBox, line->percent, mono.withColor(percentInk), Qt::AlignLeft);
            if (!compact) {
                drawLine(p, QRect(body.left(), body.top(), timeWidth, body.height()), line->clock,
                         AppText::mono(11).withColor(Roles::quiet.base), Qt::AlignLeft);
            }
            const QString prices = line->before + line->after;
            // Both prices use the same mono font, so one measurement covers the pair; the extra 4
            // keeps rounding from eliding the new price.
            const int pricesWidth =
                QFontMetrics(mono.font()).horizontalAdvance(prices) + static_cast<int>(dp(4));
            const QString product = line->field.isEmpty()
                                        ? line->product
                                        : line->product + QStringLiteral("  ") + line->field;
            if (compact) {
                // At 54 high, the product gets 4 to 27 and the prices 27 to 50, which leaves 4
                // free above and below.
                const int half = body.height() / 2;
                QRect top(percentBox.right() + static_cast<int>(dp(10)), body.top() + 4,
                          body.right() - percentBox.right() - static_cast<int>(dp(10)), half - 4);
                QRect bottom(top.left(), body.top() + half, top.width(), half - 4);
                p.setLayoutDirection(Qt::RightToLeft);
                drawLine(p, top, product, name);
                p.setLayoutDirection(Qt::LeftToRight);
                // Left to right at the start edge: the old price, then the new.
                const int afterWidth = QFontMetrics(mono.font()).horizontalAdvance(line->after);
                // Both are anchored on the right, so the old price's box is cut short by the new
                // price's width and ends where the new one begins.
                drawLine(p, bottom, line->after, mono, Qt::AlignRight);
                drawLine(p, bottom.adjusted(0, 0, -afterWidth, 0), line->before, grey,
                         Qt::AlignRight);
            } else {
                QRect pricesBox(percentBox.right() + static_cast<int>(dp(10)), body.top(),
                                pricesWidth, body.height());
                // Anchored on the left here: the new price starts one old-price width in.
                const int beforeWidth = QFontMetrics(grey.font()).horizontalAdvance(line->before);
                drawLine(p, pricesBox, line->before, grey, Qt::AlignLeft);
                drawLine(p, pricesBox.adjusted(beforeWidth, 0, 0, 0), line->after, mono,
                         Qt::AlignLeft);
                p.setLayoutDirection(Qt::RightToLeft);
                drawLine(p,
                         QRect(pricesBox.right() + static_cast<int>(dp(10)), body.top(),
                               body.right() - pricesBox.right() - static_cast<int>(dp(10)),
                               body.height()),
                         product, name);
            }
            // The painter is shared by the whole loop, so the next item must find it right to left
            // again.
            p.setLayoutDirection(Qt::RightToLeft);
            continue;
        }

        // The cards: event rows, failed-PIN runs and sitting headers.
        const auto* sitting = std::get_if<AuditSittingItem>(&item);
        const auto* run = std::get_if<AuditFailRunItem>(&item);
        const auto* row = std::get_if<AuditEventItem>(&item);
        const bool openSitting = sitting && sitting->open;
        QRectF card(full.left(), full.top(), full.width(),
                    full.height() - (openSitting ? 0 : dp(kGap)));
        if (sitting) {
            QPainterPath path;
            if (openSitting) {
                // The rounded shape runs a radius past the card and is clipped there, which leaves
                // round top corners and a straight bottom to join the price lines.
                path.addRoundedRect(card.adjusted(0.5, 0.5, -0.5, dp(kRadius)), dp(kRadius),
                                    dp(kRadius));
                QPainterPath clip;
                clip.addRect(card);
                path = path.intersected(clip);
            } else {
                path.addRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), dp(kRadius), dp(kRadius));
            }
            p.setBrush(hovered ? Roles::pageGround : Roles::surface.base);
            p.setPen(QPen(Roles::surface.strong, 1));
            p.drawPath(path);
            if (focused) {
                p.setBrush(Qt::NoBrush);
                p.setPen(QPen(Roles::accent.base, dp(2)));
                p.drawRoundedRect(card.adjusted(1, 1, -1, -1), dp(kRadius), dp(kRadius));
            }
        } else {
            // Heads and price lines have already moved on to the next item and sittings took the
            // other branch, so `row` is set whenever this isn't a run.
            const AuditRowClass look = run ? AuditRowClass::failed : row->look;
            drawCard(p, card, lookOf(look, hovered), focused);
        }
        const bool quiet = row && row->look == AuditRowClass::quiet;
        // The same padding as in measure(), so the inner box keeps the height reserved there: a
        // plain card of 60 less 22 leaves 38 for the tile.
        const int padV = static_cast<int>(dp(quiet || tight ? 8 : 11));
        const QRect inner = card.toRect().adjusted(static_cast<int>(dp(kInset)), padV,
                                                   -static_cast<int>(dp(kInset)), -padV);
        int used = 0;
        // Failed and reopened rows show a lock whatever icon the item carries; other event rows
        // use their own icon in their kind's colours.
        if (run || (row && row->look == AuditRowClass::failed)) {
            used = drawTile(p, inner, 38, 18, PosIcon::lock, AuditRoles::refund.base,
                            Roles::surface.base);
        } else if (row && row->look == AuditRowClass::reopen) {
            used = drawTile(p, inner, 38, 18, PosIcon::lock, AuditRoles::reopenTile,
                            Roles::surface.base);
        } else if (sitting) {
            used = drawTile(p, inner, 38, 18, PosIcon::tag, AuditRoles::price.soft,
                            AuditRoles::price.base);
        } else {
            const ColourRole& role = auditKindRole(audit_event::type(row->event));
            used = quiet ? drawTile(p, inner, 30, 15, row->icon, role.soft, role.base)
                         : drawTile(p, inner, 38, 18, row->icon, role.soft, role.base);
        }
        // The end (left) edge: the clock, or the sitting's toggle.
        const TextStyle clockStyle = AppText::mono(12).withColor(Roles::quiet.base);
        int endWidth = 0;
        if (sitting) {
            const TextStyle toggle =
                AppText::sans(12.5).withWeight(700).withColor(AuditRoles::afterInk);
            const int chevron = static_cast<int>(dp(16));
            const QRectF chev(inner.left(), inner.center().y() - chevron / 2.0, chevron, chevron);
            // Turns the chevron about its own centre, so it points up while the sitting is open.
            // Restoring keeps the rotation off the text drawn next.
            p.save();
            p.translate(chev.center());
            if (sitting->open)
                p.rotate(180);
            Ic::paint(p, QRectF(-chev.width() / 2, -chev.height() / 2, chev.width(), chev.height()),
                      PosIcon::chevD, AuditRoles::afterInk);
            p.restore();
            const int w = QFontMetrics(toggle.font()).horizontalAdvance(sitting->toggle);
            drawLine(p,
                     QRect(inner.left() + chevron + static_cast<int>(dp(4)), inner.top(), w + 2,
                           inner.height()),
                     sitting->toggle, toggle, Qt::AlignLeft);
            // The toggle starts 4 after the chevron, so the 12 here leaves 8 between it and the
            // title.
            endWidth = chevron + w + static_cast<int>(dp(12));
        } else {
            const QString clock = run ? run->clock : row->clock;
            p.setLayoutDirection(Qt::LeftToRight);
            const int w = QFontMetrics(clockStyle.font()).horizontalAdvance(clock);
            drawLine(p, QRect(inner.left(), inner.top(), w + 2, inner.height()), clock, clockStyle,
                     Qt::AlignLeft);
            p.setLayoutDirection(Qt::RightToLeft);
            endWidth = w + static_cast<int>(dp(12));
        }
        QRect text(inner.left() + endWidth, inner.top(), inner.width() - endWidth - used,
                   inner.height());
        QString title;
        TextStyle titleStyle = AppText::sans(13.5).withWeight(700).withColor(Roles::ink.base);
        QString facts;
        QColor factsInk = Roles::quiet.base;
        QString reason;
        if (row) {
            title = row->sentence;
            facts = row->facts;
            reason = row->reason;
            if (row->look == AuditRowClass::reopen)
                titleStyle = AppText::sans(14.5).withWeight(800).withColor(Roles::ink.base);
            else if (quiet)
                titleStyle = AppText::sans(12.5).withColor(Roles::quiet.base);
            if (row->factsWarn)
                factsInk = AuditRoles::override.base;
        } else if (run) {
            title = run->title;
            facts = run->facts;
        } else {
            title = sitting->title;
            facts = sitting->facts;
        }
        // Title, reason and facts are centred as one block. A plain title with facts is 19 + 17 =
        // 36 high and starts 18 above the centre; without facts it starts 9 above.
        const int titleH = static_cast<int>(
            dp(row && row->look == AuditRowClass::reopen ? 21 : (quiet ? 17 : 19)));
        // A reopened row takes its two lines even with no reason, as measured; a dash then fills
        // the first.
        const int reasonH = reason.isEmpty() && !(row && row->look == AuditRowClass::reopen)
                                ? 0
                                : static_cast<int>(dp(36));
        const int factsH = facts.isEmpty() ? 0 : static_cast<int>(dp(17));
        int y = text.center().y() - (titleH + reasonH + factsH) / 2;
        drawLine(p, QRect(text.left(), y, text.width(), titleH), title, titleStyle);
        y += titleH;
        if (reasonH) {
            const TextStyle bold =
                AppText::sans(12.5).withWeight(800).withColor(AuditRoles::override.base);
            const TextStyle plain = AppText::sans(12.5).withColor(Roles::ink.base);
            const QString label = QStringLiteral("السبب: ");
            const int lw = QFontMetrics(bold.font()).horizontalAdvance(label);
            drawLine(p, QRect(text.right() - lw, y, lw + 1, static_cast<int>(dp(18))), label, bold);
            // Up to two lines, the second cut with an ellipsis.
            p.setFont(plain.font());
            p.setPen(plain.color);
            const QFontMetrics fm(plain.font());
            QString rest = reason.isEmpty() ? QStringLiteral("—") : reason;
            const int firstWidth = text.width() - lw;
            int fit = rest.size();
            // Moves the cut back to the previous space until the text fits beside the label: for
            // "aa bb cc" from 8 to 5, then 2. With no earlier space it drops one character at a
            // time, so a long word may be split. The cut shrinks on each turn, so the loop ends,
            // at worst at 0 with the whole reason on the second line.
            while (fit > 0 && fm.horizontalAdvance(rest.left(fit)) > firstWidth)
                fit = rest.lastIndexOf(QLatin1Char(' '), fit - 1) > 0
                          ? static_cast<int>(rest.lastIndexOf(QLatin1Char(' '), fit - 1))
                          : fit - 1;
            p.drawText(QRect(text.left(), y, firstWidth, static_cast<int>(dp(18))),
                       Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter, rest.left(fit));
            // The rest still begins with the space at the cut, which would show as an indent. It
            // is empty when the reason fitted on the first line.
            const QString second = rest.mid(fit).trimmed();
            if (!second.isEmpty())
                p.drawText(QRect(text.left(), y + static_cast<int>(dp(18)), text.width(),
                                 static_cast<int>(dp(18))),
                           Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter,
                           fm.elidedText(second, Qt::ElideRight, text.width()));
            // Moves past both lines even when one was used, so the facts stay in their reserved
            // place.
            y += reasonH;
        }
        if (factsH)
            drawLine(p, QRect(text.left(), y, text.width(), factsH), facts,
                     AppText::sans(11.5).withColor(factsInk));
    }
}

// Repaints no more than the row left and the row entered. Over a day head the index is -1, which
// brings back the arrow cursor.
void AuditList::mouseMoveEvent(QMouseEvent* event) {
    const int at = itemAt(event->position().toPoint());
    if (at != m_hovered) {
        const int old = m_hovered;
        m_hovered = at;
        update(itemRect(old));
        update(itemRect(at));
        setCursor(at >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }
}

void AuditList::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        m_pressed = itemAt(event->position().toPoint());
}

// Press and release must fall on the same item, so dragging off a row cancels the tap. The press
// is cleared before tap() runs, and releasing another button clears it too.
void AuditList::mouseReleaseEvent(QMouseEvent* event) {
    const int at = itemAt(event->position().toPoint());
    const int pressed = std::exchange(m_pressed, -1);
    if (event->button() == Qt::LeftButton && at >= 0 && at == pressed)
        tap(at);
}

// No more moves arrive once the pointer is outside, so the highlight has to be removed here.
void AuditList::leaveEvent(QEvent*) {
    const int old = std::exchange(m_hovered, -1);
    update(itemRect(old));
}

// Up and Down count as handled even at the ends of the list, so they aren't passed on from there.
// Enter and Space without a current row go to the base class.
void AuditList::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Down:
            step(1);
            return;
        case Qt::Key_Up:
            step(-1);
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            if (m_current >= 0) {
                tap(m_current);
                return;
            }
            break;
        default:
            break;
    }
    QWidget::keyPressEvent(event);
}

// With no current row, picks the first one that can be tapped, so the focus ring has a place; a
// row kept from earlier is used again.
void AuditList::focusInEvent(QFocusEvent* event) {
    if (m_current < 0)
        step(1);
    update();
    QWidget::focusInEvent(event);
}

// The repaint removes the ring, but m_current stays, so returning focus resumes at the same row.
void AuditList::focusOutEvent(QFocusEvent* event) {
    update();
    QWidget::focusOutEvent(event);
}

void AuditList::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A short screen or the phone form changes the heights.
    const int before = m_total;
    measure();
    // A new layout can resize the list again, so it is requested for a changed total alone, which
    // lets the exchange settle.
    if (m_total != before)
        updateGeometry();
}

bool AuditList::event(QEvent* event) {
    if (event->type() == QEvent::LayoutDirectionChange || event->type() == QEvent::FontChange)
        measure();
    return QWidget::event(event);
}

}  // namespace velora
