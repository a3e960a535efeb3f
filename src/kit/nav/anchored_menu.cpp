/*
 * Shows a list of entries as an overlay route at a given point and reports the picked value, or
 * none when the menu closes without a pick. showPageSelectMenu() pushes the route first so that
 * the entries can close it, then builds one self-painted button per entry while collecting the
 * widest label and the total height. From these it places the frame with anchoredMenuGeometry()
 * and finally sets the page. Text is measured in scaled pixels but the geometry works in logical
 * ones, so values are divided by the display factor on the way in and go through dp() on the way
 * out.
 */
#include "kit/nav/anchored_menu.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "kit/controls/hover_button.h"
#include "kit/layout/paint_direction.h"
#include "kit/overlay/overlay_host.h"
#include "kit/overlay/overlay_route.h"
#include "kit/page/page_paint_p.h"
#include "kit/theme/colour_roles.h"
#include "kit/theme/shadow_painter.h"

namespace velora {

namespace {

// Logical pixels: kMin and kMax bound the menu's width, and kEdge is the distance it keeps from
// the window's edges.
constexpr qreal kMin = 180;
constexpr qreal kMax = 420;
constexpr qreal kEdge = 8;
constexpr qreal kAnchoredMenuPadH = 14;
constexpr qreal kAnchoredMenuPadV = 10;
constexpr qreal kAnchoredMenuDot = 9;
constexpr qreal kAnchoredMenuDotGap = 9;
constexpr qreal kAnchoredMenuRadius = 11;

TextStyle entryStyle(bool selected) {
    return AppText::sans(13.5).withWeight(600).withColor(selected ? T::brandDeep : T::ink2);
}

QList<BoxShadow> menuShadows() {
    return {BoxShadow{T::withAlpha(T::shadowBase, T::shadowAlphaStrong), QPointF(0, 16), 40, 0},
            BoxShadow{T::withAlpha(T::shadowBase, T::shadowAlphaLight), QPointF(0, 2), 6, 0}};
}

// The menu's frame: white, hairline, rounded, two shadows; the entries are
// inside a scroll area clipped by the frame's padding of one pixel.
class MenuFrame : public QWidget {
public:
    using QWidget::QWidget;
    // In display order, top to bottom, which is the order the arrow keys follow. The buttons
    // belong to the scrolled list, not to this one.
    QList<HoverButton*> entries;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The widget is larger than the card by this much on each side, since shadows painted
        // outside the widget would be clipped.
        const qreal room = shadowRoom();
        const QRectF card = QRectF(rect()).adjusted(room, room, -room, -room);
        paintShadows(painter, card, dp(kAnchoredMenuRadius), menuShadows());
        paintRoundedBox(painter, card, dp(kAnchoredMenuRadius), T::white, T::line);
    }
    void keyPressEvent(QKeyEvent* event) override {
        const int step = event->key() == Qt::Key_Down ? 1 : event->key() == Qt::Key_Up ? -1 : 0;
        // Leaving early on an empty list also keeps the clamp below valid, whose upper bound would
        // otherwise be -1.
        if (step == 0 || entries.isEmpty()) {
            QWidget::keyPressEvent(event);
            return;
        }
        int at = 0;
        for (int i = 0; i < entries.size(); ++i) {
            if (entries[i]->hasFocus()) {
                at = i;
            }
        }
        // The focus stops at both ends and does not wrap: with three entries, Down on index 2
        // gives 3, which is clamped back to 2.
        const int next = std::clamp(at + step, 0, static_cast<int>(entries.size()) - 1);
        entries[next]->setFocus(Qt::TabFocusReason);
    }

public:
    // The first shadow has the larger numbers, 16 and 40 against 2 and 6, so room for it serves
    // both.
    static qreal shadowRoom() { return dp(shadowExtent(menuShadows().first())); }
};

// Adds up the same parts the entry's painter takes off: padding, dot and gap. Change both
// together, or labels get cut although the menu could be wider. At 100 % an entry with a dot needs
// 2 * 14 + 9 + 9 = 46 pixels besides its text and the clear space around it.
qreal entryWidth(const PageMenuEntry& e, bool selected) {
    const qreal lead = e.dot ? dp(kAnchoredMenuDot) + dp(kAnchoredMenuDotGap) : 0;
    return 2 * dp(kAnchoredMenuPadH) + lead +
           ShapedText::naturalWidth(e.label, entryStyle(selected)) + 2 * ShapedText::kClear;
}

}  // namespace

// Keeps the anchor's x while at least kMin fits to the right of it, and otherwise moves the menu
// left. In a space 1000 wide, an anchor at 500 leaves 492, capped at 420, so a widest entry of 300
// gives a width of 300. An anchor at 900 leaves only 92, so x becomes 1000 - 188 = 812 and the
// width 180.
AnchoredMenuGeometry anchoredMenuGeometry(qreal spaceWidth, QPointF anchor, qreal widest) {
    qreal x = anchor.x();
    if (spaceWidth - x - kEdge < kMin) {
        x = std::clamp(spaceWidth - (kMin + kEdge), kEdge, spaceWidth);
    }
    // Not below kMin, so the bounds of the last clamp stay in order.
    const qreal most = std::clamp(spaceWidth - x - kEdge, kMin, kMax);
    return {x, anchor.y() + 4, std::clamp(widest, kMin, most)};
}

OverlayRoute* showPageSelectMenu(QWidget* context, const QVariant& selected, QPoint anchor,
                                 QList<PageMenuEntry> entries,
                                 std::function<void(std::optional<QVariant>)> onResult) {
    OverlayHost* host = OverlayHost::of(context);
    // Without a host nothing is shown and onResult is not called; the null return is the only
    // sign.
    if (!host) {
        return nullptr;
    }
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("pageSelectMenu"));
    auto* frame = new MenuFrame(page);
    frame->setObjectName(QStringLiteral("pageSelectMenuFrame"));
    const qreal room = MenuFrame::shadowRoom();
    auto* scroll = new QScrollArea(frame);
    scroll->setFocusPolicy(Qt::NoFocus);  // its contents take the focus
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* list = new QWidget;
    scroll->viewport()->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    OverlayRouteOptions options;
    options.barrier = Roles::none();
    options.transition = OverlayTransition::none;
    auto shared = std::make_shared<QList<PageMenuEntry>>(entries);
    OverlayRoute* route =
        host->push(nullptr, options, [onResult = std::move(onResult)](std::any r) {
            if (!onResult) {
                return;
            }
            // An entry whose value is a null QVariant still arrives here as a QVariant, so the
            // caller can tell picking it from closing the menu without a pick.
            if (const auto* v = std::any_cast<QVariant>(&r)) {
                onResult(*v);
            } else {
                onResult(std::nullopt);
            }
        });
    QPointer<OverlayRoute> guard(route);
    qreal widest = 0;
    qreal height = 0;
    for (const PageMenuEntry& e : entries) {
        // A null QVariant can compare equal to one holding its type's default value, so both must
        // also agree on being null.
        const bool isSelected = e.value == selected && e.value.isNull() == selected.isNull();
        widest = std::max(widest, entryWidth(e, isSelected));
        auto* b = new HoverButton;
        b->setObjectName(QStringLiteral("pageSelectMenuEntry"));
        b->setAccessibleName(e.label);
        b->setFocusRadius(6);
        const QVariant value = e.value;
        b->setOnTap([guard, value] {
            // A pick takes the menu off the screen at once, before the owner
            // rebuilds under it (a route without a transition hides as it
            // closes).
            if (guard) {
                guard->closeWith(value);
            }
        });
        const TextStyle style = entryStyle(isSelected);
        const qreal line = ShapedText::lineHeight(style);
        // Rounded up so that the line of text is not cut; the sum below uses the rounded heights,
        // as the column does.
        const int h = static_cast<int>(std::ceil(line + 2 * dp(kAnchoredMenuPadV)));
        b->setFixedHeight(h);
        height += h;
        // Painting happens after this loop has ended, so the painter keeps its own copies of the
        // entry and the style.
        b->setPainter([b, e, isSelected, style](QPainter& p, const QRectF& r,
                                                const HoverButton::Look& look) {
            // The selected entry keeps its fill under the pointer; the others blend from white to
            // the tint as hover grows.
            p.fillRect(r, isSelected ? T::brandSoft : T::mix(T::white, T::hoverTint, look.hover));
            QRectF inner = r.adjusted(dp(kAnchoredMenuPadH), 0, -dp(kAnchoredMenuPadH), 0);
            const PaintDirection dir(b);
            if (e.dot) {
                const qreal d = dp(kAnchoredMenuDot);
                p.setRenderHint(QPainter::Antialiasing);
                p.setPen(Qt::NoPen);
                p.setBrush(*e.dot);
                p.drawEllipse(dir.from(inner).take(d, d));
                inner = dir.afterStart(inner, d + dp(kAnchoredMenuDotGap));
            }
            elidedLine(p, e.label, style, inner, Qt::AlignLeading, dir.direction());
        });
        if (isSelected) {
            b->setProperty("velora_autofocus", true);
        }
        frame->entries.append(b);
        column->addWidget(b);
    }
    scroll->setWidget(list);
    // setWidget turns the content's background filling on; the colour under
    // the scroll view shows through instead.
    list->setAutoFillBackground(false);

    // Placement in the window's logical pixels.
    const QPoint local = host->mapFromGlobal(anchor);
    // At a factor of 1.5 a measured width of 300 goes in as 200 and comes back through dp() as
    // 300.
    const qreal factor = DisplayScale::factor();
    const AnchoredMenuGeometry g =
        anchoredMenuGeometry(host->width() / factor, QPointF(local) / factor, widest / factor);
    const qreal top = dp(g.top);
    // Longer lists scroll. At 100 %, with a host 600 high and the top at 300, 292 remain, so ten
    // entries of 40 show 292 of their 402 pixels. The 2 added below is the border line at top and
    // bottom, and the floor of 120 keeps some entries visible when the anchor is near the lower
    // edge.
    const qreal roomBelow = std::max<qreal>(dp(120), host->height() - top - dp(kEdge));
    const qreal shown = std::min(height + 2, roomBelow);
    // Shifted and enlarged by the shadow's room, so that the card itself, not the shadow, lands on
    // the computed place.
    frame->setGeometry(static_cast<int>(std::lround(dp(g.left) - room)),
                       static_cast<int>(std::lround(top - room)),
                       static_cast<int>(std::lround(dp(g.width) + 2 * room)),
                       static_cast<int>(std::lround(shown + 2 * room)));
    // One pixel in from the card on each side, so the entries do not cover its border line.
    scroll->setGeometry(static_cast<int>(room) + 1, static_cast<int>(room) + 1,
                        static_cast<int>(dp(g.width)) - 2, static_cast<int>(shown) - 2);
    route->setPage(page);
    return route;
}

}  // namespace velora
