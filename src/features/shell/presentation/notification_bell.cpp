/*
 * Counts unread notifications on a bell and opens a panel that lists them by kind. A change in
 * either notification provider leads to refresh, which recounts and then places the badge; moves,
 * resizes and visibility changes of the bell lead to the same placement. A tap toggles the panel:
 * showOverlay pushes a route, builds the panel from the providers' current values, works out its
 * place and hands it over as the page, and removeOverlay dismisses it. m_route is the one record
 * of whether the panel is open, and the tap, the panel lookup and the painting all go by it.
 */
#include "features/shell/presentation/notification_bell.h"

#include "core/providers/provider_container.h"
#include "core/utils/async.h"
#include "domain/common/iqd.h"
#include "features/navigation/application/navigation_providers.h"
#include "features/shell/application/notification_providers.h"
#include "features/shell/presentation/shell_paint_p.h"
#include "kit/icon/ic.h"
#include "kit/overlay/overlay_host.h"
#include "kit/overlay/overlay_route.h"
#include "kit/text/text_block.h"
#include "kit/theme/colour_roles.h"
#include "kit/theme/rounded_box.h"
#include "kit/theme/shadow_painter.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QtMath>

namespace velora {

namespace {

namespace sp = shell_paint;

// The icon serves the group's head and its rows; the two colours are for the rows' icon square
// only.
struct KindStyle {
    PosIcon icon;
    QColor background;
    QColor foreground;
};

KindStyle styleOf(AppNotificationKind kind) {
    const QColor warmBg = Roles::reminderSoft;
    const QColor warmFg = T::noteWarnInk;
    switch (kind) {
        case AppNotificationKind::dayClosed:
            return {PosIcon::calendar, T::hoverTint, T::brand};
        case AppNotificationKind::idleShift:
            return {PosIcon::clock, warmBg, warmFg};
        case AppNotificationKind::repBonusOverdue:
            return {PosIcon::gift, warmBg, warmFg};
        case AppNotificationKind::expired:
            return {PosIcon::warn, T::dangerSoft, T::dangerDeep};
        case AppNotificationKind::expiring:
            return {PosIcon::calendar, Roles::expiringSoft, Roles::expiringInk};
        case AppNotificationKind::out:
            return {PosIcon::box, T::dangerSoft, T::dangerDeep};
        case AppNotificationKind::low:
            return {PosIcon::box, T::hoverTint, T::brand};
    }
    // Reached only by a value outside the cases above. The switch has no default, so a compiler
    // can warn when a new kind is left out.
    return {PosIcon::bell, T::hoverTint, T::brand};
}

// The count of a group's head: a chip of the figure on a pale fill.
class CountChip : public QWidget {
public:
    explicit CountChip(QString count) : m_count(std::move(count)) {
        setObjectName(QStringLiteral("notificationGroupCount"));
        setAccessibleName(m_count);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    QString count() const { return m_count; }
    // Rounded up so the figure is not cut: the text plus 5 at each side and 1 above and below.
    QSize sizeHint() const override {
        const QSizeF text = shaped().size();
        return QSize(qCeil(text.width() + 2 * dp(5)), qCeil(text.height() + 2 * dp(1)));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        paintRoundedBox(p, QRectF(rect()), dp(6), T::soft);
        shaped().draw(p, QRectF(rect()), Qt::AlignCenter);
    }

private:
    // Measuring and painting both go through this one shaping, so the chip's size fits what is
    // drawn. Left to right is forced because the surrounding text is Arabic.
    ShapedText shaped() const {
        return ShapedText::shape(m_count, AppText::mono(10.5).withWeight(800).withColor(T::muted),
                                 {.singleLine = true, .direction = Qt::LeftToRight});
    }
    QString m_count;
};

// A group's head: the kind's icon, its label and the chip of its count.
QWidget* groupHeadOf(PosIcon icon, const QString& label, const QString& count) {
    auto* head = new QWidget;
    head->setObjectName(QStringLiteral("notificationGroup"));
    auto* row = new QHBoxLayout(head);
    row->setContentsMargins(dpi(6), dpi(6), dpi(6), 0);
    row->setSpacing(dpi(6));
    row->addWidget(new Ic(icon, 13, T::muted), 0, Qt::AlignVCenter);
    auto* title = new TextBlock(label, AppText::sans(11.5).withWeight(800).withColor(T::muted));
    title->setObjectName(QStringLiteral("notificationGroupLabel"));
    title->setSingleLine(true);
    row->addWidget(title, 0, Qt::AlignVCenter);
    row->addWidget(new CountChip(count), 0, Qt::AlignVCenter);
    row->addStretch(1);
    return head;
}

// The square and the radius come already scaled, but iconSize does not and is scaled here. A size
// of 16 in a square of dp(32) leaves 8 units free on each side.
void iconSquare(QPainter& p, const QRectF& square, qreal radius, const QColor& fill, PosIcon icon,
                qreal iconSize, const QColor& ink) {
    paintRoundedBox(p, square, radius, fill);
    const qreal s = dp(iconSize);
    Ic::paint(p, QRectF(square.center() - QPointF(s / 2, s / 2), QSizeF(s, s)), icon, ink);
}

// A painted row of the panel: the icon square at the start, two lines, and a
// figure or word at the end.
SizedButton* notificationBellPanelRow(
    const QString& objectName,
    std::function<void(QPainter&, const QRectF&, const HoverButton::Look&)> paint,
    std::function<void()> onTap) {
    auto* row = new SizedButton;
    row->setObjectName(objectName);
    // The hint is in unscaled units. Its width of 0 leaves the width to the Expanding policy,
    // while the height stays fixed at 50.
    row->setHint(QSizeF(0, 50));
    row->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    row->setFocusRadius(12);
    row->setPainter(std::move(paint));
    row->setOnTap(std::move(onTap));
    return row;
}

// The start is on the right: startX is the edge beside the icon square, and endRoom is what the
// figure or word takes on the left. At a scale of 1, in a row 356 by 50 with a figure 20 wide,
// startX is 303 and endRoom 39, so the texts span 39 to 303. The title takes y 8 to 27 and the
// detail 25 to 42; the 2 they share gives the larger title more height.
void rowTexts(QPainter& p, const QRectF& r, qreal startX, const QString& title,
              const QString& detail, qreal endRoom) {
    const QRectF texts(r.left() + endRoom, r.top() + dp(8), startX - r.left() - endRoom,
                       r.height() - dp(16));
    sp::text(p, title, AppText::sans(13).withWeight(700).withColor(T::ink),
             QRectF(texts.left(), texts.top(), texts.width(), texts.height() / 2 + dp(2)),
             TextAlign::start, Qt::AlignVCenter);
    sp::text(p, detail, AppText::sans(11.5).withColor(T::muted),
             QRectF(texts.left(), texts.center().y(), texts.width(), texts.height() / 2),
             TextAlign::start, Qt::AlignVCenter);
}

// Builds its whole content in the constructor: the head, a rule, the day's row if there is one,
// then either the empty text or the grouped list. It does not listen to the providers, and it
// reports taps through the two callbacks without closing itself.
class NotificationPanel : public QWidget {
public:
    NotificationPanel(ProviderContainer& container, std::function<void(Destination)> onOpen,
                      std::function<void(QString)> onDay) {
        setObjectName(QStringLiteral("notificationPanel"));
        const QList<AppNotification> all = container.read(appNotificationsProvider);
        const auto seen = container.read(notificationSeenProvider).state();
        const int unread = unreadCount(all, seen);
        auto* column = new QVBoxLayout(this);
        // One pixel on each side stays free for the border drawn in paintEvent.
        column->setContentsMargins(1, 1, 1, 1);
        column->setSpacing(0);

        auto* head = new QWidget;
        head->setObjectName(QStringLiteral("notificationPanelHead"));
        auto* headRow = new QHBoxLayout(head);
        headRow->setContentsMargins(dpi(16), dpi(14), dpi(16), dpi(14));
        headRow->setSpacing(dpi(8));
        headRow->addWidget(new Ic(PosIcon::bell, 17, T::brand));
        auto* title = new QWidget;
        auto* titleRow = new QHBoxLayout(title);
        titleRow->setContentsMargins(0, 0, 0, 0);
        titleRow->setSpacing(dpi(9));
        auto* titleText = new TextBlock(QStringLiteral("التنبيهات"),
                                        AppText::sans(14.5).withWeight(800).withColor(T::ink));
        titleRow->addWidget(titleText);
        // Counts the whole list, read notices included, unlike the badge on the bell.
        auto* total = new TextBlock(Iqd::format(all.size()),
                                    AppText::mono(11).withWeight(800).withColor(T::muted));
        total->setObjectName(QStringLiteral("notificationPanelTotal"));
        titleRow->addWidget(total);
        titleRow->addStretch(1);
        headRow->addWidget(title, 1);
        if (unread > 0) {
            auto* markAll = new SizedButton;
            markAll->setObjectName(QStringLiteral("notificationMarkAll"));
            markAll->setAccessibleName(QStringLiteral("تعليم الكل"));
            const TextStyle style = AppText::sans(11.5).withWeight(700).withColor(T::brand);
            // The text is measured in scaled pixels but the hint is unscaled, hence the division
            // by dp(1). At a scale of 1.25, a text 50 pixels wide gives 40 + 18 = 58, which is 9
            // free on each side.
            markAll->setHint(QSizeF(sp::width(QStringLiteral("تعليم الكل"), style) / dp(1) + 18,
                                    sp::lineHeight(style) / dp(1) + 10));
            markAll->setPainter([style](QPainter& p, const QRectF& r, const HoverButton::Look& l) {
                paintRoundedBox(p, r, dp(8), sp::hoverFill(T::hoverTint, l.hover));
                sp::text(p, QStringLiteral("تعليم الكل"), style, r, Qt::AlignCenter);
            });
            QPointer<NotificationSeen> holder = &container.read(notificationSeenProvider);
            ProviderContainer* c = &container;
            // The ids are read at the tap and not when the panel is built, so a notice that came
            // in while the panel was open is marked as well.
            markAll->setOnTap([holder, c] {
                QStringList ids;
                for (const AppNotification& n : c->read(appNotificationsProvider)) {
                    ids.append(n.id);
                }
                if (holder) {
                    runUnawaited(holder->markAllRead(ids));
                }
            });
            headRow->addWidget(markAll);
        }
        column->addWidget(head);
        auto* rule = new QWidget;
        rule->setFixedHeight(1);
        rule->setAutoFillBackground(true);
        QPalette pal = rule->palette();
        pal.setColor(QPalette::Window, T::line);
        rule->setPalette(pal);
        column->addWidget(rule);

        const auto day = container.read(recentDaySummaryProvider);
        // This row does not depend on the notices: it can stand above the empty text too.
        if (day) {
            auto* wrap = new QWidget;
            auto* wrapRow = new QVBoxLayout(wrap);
            wrapRow->setContentsMargins(dpi(10), dpi(8), dpi(10), 0);
            // The painter and the tap handler outlive this constructor, so they get copies of the
            // texts and the date instead of the local day.
            const QString date = day->date;
            const QString titleLine = daySummaryTitle(day->date);
            const QString netLine = daySummaryLine(day->netIqd);
            auto* row = notificationBellPanelRow(
                QStringLiteral("daySummaryRow"),
                [titleLine, netLine](QPainter& p, const QRectF& r, const HoverButton::Look& l) {
                    paintRoundedBox(p, r, dp(12), Roles::accent.soft,
                                    T::mix(Roles::accentMint, T::brand, l.hover), dp(1));
                    const QRectF sq(r.right() - dp(11) - dp(32), r.center().y() - dp(16), dp(32),
                                    dp(32));
                    iconSquare(p, sq, dp(10), Roles::accentFill.base, PosIcon::receipt, 16,
                               Roles::accentFill.on);
                    const TextStyle show = AppText::sans(11.5).withWeight(800).withColor(T::brand);
                    // The word's measured width goes into the room kept for it: 11 to the edge,
                    // the word itself and 8 before the texts.
                    const qreal showW = sp::width(QStringLiteral("اعرض"), show);
                    sp::text(p, QStringLiteral("اعرض"), show,
                             QRectF(r.left() + dp(11), 0, showW, r.height()), Qt::AlignCenter);
                    rowTexts(p, r, sq.left() - dp(10), titleLine, netLine, dp(11) + showW + dp(8));
                },
                [onDay, date] { onDay(date); });
            row->setAccessibleName(titleLine);
            wrapRow->addWidget(row);
            column->addWidget(wrap);
        }

        if (all.isEmpty()) {
            auto* emptyBox = new QWidget;
            auto* emptyPad = new QVBoxLayout(emptyBox);
            emptyPad->setContentsMargins(dpi(20), dpi(34), dpi(20), dpi(34));
            auto* empty = new TextBlock(QStringLiteral("لا توجد تنبيهات حالياً"),
                                        AppText::sans(13).withColor(T::muted));
            empty->setObjectName(QStringLiteral("notificationPanelEmpty"));
            empty->setAlign(TextBlock::Align::center);
            emptyPad->addWidget(empty);
            column->addWidget(emptyBox);
        } else {
            auto* scroll = new QScrollArea;
            scroll->setFocusPolicy(Qt::NoFocus);  // its contents take the focus
            scroll->setFrameShape(QFrame::NoFrame);
            scroll->setWidgetResizable(true);
            scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            auto* list = new QWidget;
            auto* rows = new QVBoxLayout(list);
            rows->setContentsMargins(dpi(10), dpi(8), dpi(10), dpi(12));
            rows->setSpacing(dpi(6));
            // The groups follow the order of the kinds, not that of the notices; within a group
            // the notices keep the order of the list. A kind without notices gets no head.
            for (const AppNotificationKind kind : notification_kinds::all()) {
                QList<AppNotification> ofKind;
                for (const AppNotification& n : all) {
                    if (n.kind == kind) {
                        ofKind.append(n);
                    }
                }
                if (ofKind.isEmpty()) {
                    continue;
                }
                const KindStyle style = styleOf(kind);
                auto* groupHead = groupHeadOf(style.icon, notification_kinds::label(kind),
                                              Iqd::format(ofKind.size()));
                rows->addWidget(groupHead);
                // The destination belongs to the kind, so every row of a group opens the same
                // place.
                const Destination target = notification_kinds::destination(kind);
                for (const AppNotification& n : ofKind) {
                    // Without a stored seen set each notice counts as unread; with one, a notice
                    // is unread while its id is missing from it.
                    const bool isUnread = !seen || !seen->contains(n.id);
                    auto* row = notificationBellPanelRow(
                        QStringLiteral("notificationRow"),
                        [n, style, isUnread](QPainter& p, const QRectF& r,
                                             const HoverButton::Look& l) {
                            paintRoundedBox(p, r, dp(12), T::mix(T::white, T::hoverTint, l.hover),
                                            T::mix(T::line, T::brand, l.hover), dp(1));
                            // The mark lies on the row's right edge and is 1 shorter at the top
                            // and bottom, which keeps it off the border there.
                            if (isUnread) {
                                p.fillRect(QRectF(r.right() - dp(3), r.top() + dp(1), dp(3),
                                                  r.height() - dp(2)),
                                           T::orange);
                            }
                            const QRectF sq(r.right() - dp(11) - dp(32), r.center().y() - dp(16),
                                            dp(32), dp(32));
                            iconSquare(p, sq, dp(10), style.background, style.icon, 16,
                                       style.foreground);
                            const TextStyle value =
                                AppText::mono(11.5).withWeight(800).withColor(T::ink2);
                            // Figures differ in width, so each row measures its own and gives the
                            // texts what is left.
                            const qreal valueW = sp::width(n.value, value);
                            sp::text(p, n.value, value,
                                     QRectF(r.left() + dp(11), 0, valueW, r.height()),
                                     Qt::AlignCenter, 1, Qt::LeftToRight);
                            rowTexts(p, r, sq.left() - dp(10), n.title, n.detail,
                                     dp(11) + valueW + dp(8));
                        },
                        [onOpen, target] { onOpen(target); });
                    row->setProperty("unread", isUnread);
                    row->setAccessibleName(n.title);
                    rows->addWidget(row);
                }
                rows->addSpacing(dpi(12));
            }
            rows->addStretch(1);
            // setWidget turns on the background fill of its widget, so the fill can only be
            // cleared after this call.
            scroll->setWidget(list);
            // The panel's white shows through, not the page grey.
            list->setAutoFillBackground(false);
            scroll->viewport()->setAutoFillBackground(false);
            column->addWidget(scroll, 1);
        }
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const QRectF r(rect());
        paintRoundedBox(p, r, dp(18), T::white, T::line, dp(1));
    }
};

}  // namespace

// The unread count over the bell's top-left corner. It is a widget of its
// own beside the bell (not a drawing inside it), so that in the header it
// can stand 5 outside the bell's box and widen with the count unclipped.
class BellBadge : public QWidget {
public:
    explicit BellBadge(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("notificationBadge"));
        // The badge covers a corner of the bell; letting the mouse through keeps that corner
        // tappable.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }
    // The resize comes here, at once, because placeBadge reads the badge's size right after
    // setting the count.
    void setCount(int count) {
        m_count = count;
        resize(sizeHint());
        update();
    }
    QString text() const { return QString::number(m_count); }
    QSize sizeHint() const override {
        // At a scale of 1, the text gets 4 on each side plus the border of 2 on each side, and the
        // badge is never narrower than 17, its height. A text 18 wide gives 18 + 8 + 4 = 30, and
        // one 4 wide would give 16 and so gets 17.
        const qreal w = std::max(dp(17), sp::width(text(), style()) + dp(8) + dp(4));
        return QSize(int(std::ceil(w)), dpi(17));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const QRectF badge(rect());
        paintRoundedBox(p, badge, dp(9), T::orange, T::white, dp(2));
        sp::text(p, text(), style(), badge, Qt::AlignCenter, 1, Qt::LeftToRight);
    }

private:
    static TextStyle style() { return AppText::mono(10).withWeight(800).withColor(T::white); }
    int m_count = 0;
};

QString toString(BellPlacement placement) {
    return placement == BellPlacement::rail ? QStringLiteral("BellPlacement.rail")
                                            : QStringLiteral("BellPlacement.header");
}

NotificationBell::NotificationBell(ProviderContainer& container, BellPlacement placement,
                                   QWidget* parent)
    : HoverButton(parent), m_container(container), m_placement(placement) {
    setObjectName(QStringLiteral("notificationBell"));
    setAccessibleName(QStringLiteral("التنبيهات"));
    setTip(QStringLiteral("التنبيهات"));
    setFocusRadius(placement == BellPlacement::rail ? 11 : 13);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setOnTap([this] { toggle(); });
    auto again = [this](const auto&) { refresh(); };
    container.listen(appNotificationsProvider, this, again);
    container.listen(notificationSeenProvider, this, again);
    // Gives the first count without waiting for a change. A bell made without a parent cannot
    // place its badge yet; the ParentChange and Show events do it later.
    refresh();
}

// The badge is a child of the bell's parent or of a higher ancestor, so it would outlive the bell
// and is deleted here. If that ancestor has already deleted it, the pointer is null and the delete
// does nothing.
NotificationBell::~NotificationBell() {
    removeOverlay();
    delete m_badge.data();
}

// Gives null for a badge that exists but is hidden, so a caller sees only a badge on show.
QWidget* NotificationBell::badge() const {
    return m_badge && m_badge->isVisible() ? m_badge.data() : nullptr;
}

QPoint NotificationBell::badgeOffset() const {
    // In the header the badge stands 5 outside the bell's corner, in the rail 2 inside it.
    return m_placement == BellPlacement::header ? QPoint(-dpi(5), -dpi(5)) : QPoint(dpi(2), dpi(2));
}

void NotificationBell::placeBadge() {
    QWidget* host = parentWidget();
    // Without a parent there is nothing to stand on, and without unread notices nothing to show.
    // The badge is only hidden, so the next count can use it again.
    if (!host || m_unread <= 0) {
        if (m_badge) {
            m_badge->hide();
        }
        return;
    }
    if (!m_badge) {
        m_badge = new BellBadge(host);
    }
    m_badge->setCount(m_unread);
    // The badge stands on the nearest ancestor with room for it, so that no
    // box between it and the bell cuts it.
    QRect wanted(pos() + badgeOffset(), m_badge->size());
    // Each step up turns the rectangle into the next parent's coordinates. A header bell at (0, 0)
    // in a box at (20, 10) wants (-5, -5), which the box would cut; one step up this is (15, 5),
    // and the search ends there if it fits. It stops at the window in any case.
    while (host->parentWidget() && !host->isWindow() && !host->rect().contains(wanted)) {
        wanted.translate(host->pos());
        host = host->parentWidget();
    }
    if (m_badge->parentWidget() != host) {
        // setParent hides a widget, so visibility has to be set again further down.
        m_badge->setParent(host);
    }
    // When a box between the bell and the badge's host moves, the bell shifts against the badge
    // without getting a Move event itself, so those boxes are watched. The host needs no watching,
    // as it carries the badge along. m_watched keeps a box from being added twice.
    for (QWidget* w = parentWidget(); w && w != host; w = w->parentWidget()) {
        if (!m_watched.contains(w)) {
            w->installEventFilter(this);
            m_watched.append(w);
        }
    }
    m_badge->move(wanted.topLeft());
    m_badge->setVisible(isVisible());
    m_badge->raise();
}

// Only reacts to the watched boxes; the event itself goes on to the base class.
bool NotificationBell::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Move || event->type() == QEvent::Resize) {
        placeBadge();
    }
    return HoverButton::eventFilter(watched, event);
}

bool NotificationBell::event(QEvent* event) {
    // The base class goes first, so the badge is placed after the bell has dealt with the change.
    // A change of stacking order counts too, because a raised bell would cover its badge;
    // placeBadge raises only the badge and so does not set off this event again.
    const bool handled = HoverButton::event(event);
    switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::ParentChange:
        case QEvent::ZOrderChange:
            placeBadge();
            break;
        default:
            break;
    }
    return handled;
}

// Finds the panel by its object name inside the route, so the name set in the panel's constructor
// must stay the same. Null while closed.
QWidget* NotificationBell::panel() const {
    return m_route ? m_route->findChild<QWidget*>(QStringLiteral("notificationPanel")) : nullptr;
}

qreal NotificationBell::panelWidthFor(qreal screenWidth) {
    // Leaves 12 on each side of a narrow screen: 360 gives 336, while 1000 gives the full 378.
    return std::clamp<qreal>(screenWidth - 24, 0, 378);
}

qreal NotificationBell::panelMaxHeightFor(qreal screenHeight) {
    // A screen 800 high allows 592; at 1000 the share would be 740 and is held at 620.
    return std::clamp<qreal>(0.74 * screenHeight, 0, 620);
}

// Returns the shift to add to x, not the new position. On a screen 1000 wide the panel may start
// at most at 1000 - 378 - 12 = 610, so x 700 gives -90, and x 4 gives 8. On very narrow screens
// the upper limit is lifted to 12, so the clamp's bounds stay in order.
qreal NotificationBell::headerNudge(qreal x, qreal screenWidth) {
    const qreal highest = std::max<qreal>(12, screenWidth - panelWidthFor(screenWidth) - 12);
    return std::clamp<qreal>(x, 12, highest) - x;
}

QSize NotificationBell::sizeHint() const {
    return m_placement == BellPlacement::rail ? dpSize(42, 42) : dpSize(44, 44);
}

void NotificationBell::refresh() {
    // The count is stored first, because placeBadge reads it to decide whether there is a badge at
    // all.
    m_unread = unreadCount(m_container.read(appNotificationsProvider),
                           m_container.read(notificationSeenProvider).state());
    placeBadge();
    update();
}

void NotificationBell::toggle() {
    if (m_route) {
        removeOverlay();
    } else {
        showOverlay();
    }
}

void NotificationBell::showOverlay() {
    OverlayHost* host = OverlayHost::of(this);
    // Without an overlay host the tap opens nothing, and m_route stays null.
    if (!host) {
        return;
    }
    OverlayRouteOptions options;
    options.barrier = Roles::none();
    options.transition = OverlayTransition::none;
    QPointer<NotificationBell> self(this);
    // The route starts without a page, which follows once the panel is built and placed. When the
    // route reports its end, m_route is cleared, so the bell paints as closed and the next tap
    // opens a panel again. The guarded pointer covers a bell that is gone by then.
    m_route = host->push(nullptr, options, [self](std::any) {
        if (self) {
            self->m_route = nullptr;
            self->update();
        }
    });
    ProviderContainer* container = &m_container;
    // The panel closes before the destination changes. The container is held apart from the bell,
    // so the choice is made even when the bell no longer exists.
    auto onOpen = [self, container](Destination d) {
        if (self) {
            self->removeOverlay();
        }
        container->read(activeDestinationProvider).select(d);
    };
    auto onDay = [self](QString) {
        // The sealed day's summary screen belongs to the day close.
        if (self) {
            self->removeOverlay();
        }
    };
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("notificationLayer"));
    auto* panel = new NotificationPanel(m_container, onOpen, onDay);
    panel->setParent(page);
    // The place is worked out in unscaled units, so host and bell pixels are divided by this
    // factor and the result is scaled back in setGeometry.
    const qreal factor = dp(1);
    const qreal screenW = host->width() / factor;
    const qreal screenH = host->height() / factor;
    const qreal w = panelWidthFor(screenW);
    // The panel takes the height it asks for up to the limit; beyond that its list scrolls.
    const qreal h =
        std::min<qreal>(panel->sizeHint().height() / factor, panelMaxHeightFor(screenH));
    // The bell and the host may sit in different branches, so the bell's corner is taken to the
    // window first and from there into the host.
    const QPoint topLeft = host->mapFrom(window(), mapTo(window(), QPoint(0, 0)));
    const qreal bx = topLeft.x() / factor;
    const qreal by = topLeft.y() / factor;
    qreal left = 0;
    qreal top = 0;
    // From the rail the panel opens to the right of the bell and above it: a bell at y 700 and a
    // panel 400 high give a top of 292. From the header it opens 8 below the bell, and a bell that
    // has no width yet gets no nudge.
    if (m_placement == BellPlacement::rail) {
        left = bx + width() / factor + 10;
        top = by - 8 - h;
    } else {
        left = bx + (width() > 0 ? headerNudge(bx, screenW) : 0);
        top = by + height() / factor + 8;
    }
    // Last guard against leaving the host: a rail bell at y 500 with a panel 568 high would start
    // at -76 and starts at 0. The inner max keeps the upper bound from falling below 0, which
    // std::clamp requires.
    left = std::clamp<qreal>(left, 0, std::max<qreal>(0, screenW - w));
    top = std::clamp<qreal>(top, 0, std::max<qreal>(0, screenH - h));
    panel->setGeometry(int(std::lround(dp(left))), int(std::lround(dp(top))),
                       int(std::lround(dp(w))), int(std::lround(dp(h))));
    m_route->setPage(page);
    update();
}

void NotificationBell::removeOverlay() {
    if (m_route) {
        // m_route is cleared before the dismissal, so code that runs during it already finds the
        // bell closed and cannot dismiss the route a second time.
        QPointer<OverlayRoute> route = m_route;
        m_route = nullptr;
        route->dismiss();
    }
    update();
}

// Three looks: open, resting in the rail and resting in the header. look.hover blends the two
// resting looks towards their hover colours, while the open look ignores it.
void NotificationBell::paintButton(QPainter& p, const Look& look) {
    const bool open = m_route != nullptr;
    const QRectF r(rect());
    const bool rail = m_placement == BellPlacement::rail;
    const qreal radius = dp(rail ? 11 : 13);
    QColor fill;
    std::optional<QColor> border;
    QColor icon;
    if (open) {
        // Drawn first, so the fill painted below covers the shadow's inner part.
        paintShadows(p, r, radius, T::lift(T::brand, 14, 71, 6));
        fill = Roles::accentFill.base;
        border = rail ? std::nullopt : std::optional<QColor>(Roles::accentFill.base);
        icon = T::white;
    } else if (rail) {
        fill = T::mix(T::clearOf(T::hoverTint), T::hoverTint, look.hover);
        icon = T::mix(T::muted, T::brand, look.hover);
    } else {
        fill = T::white;
        border = T::mix(T::line, T::brand, look.hover);
        icon = T::mix(T::ink2, T::brand, look.hover);
    }
    // An unset border, as in the rail, becomes the empty colour here.
    paintRoundedBox(p, r, radius, fill, border.value_or(Roles::none()), dp(1));
    const qreal side = dp(rail ? 18 : 20);
    Ic::paint(p, QRectF(r.center() - QPointF(side / 2, side / 2), QSizeF(side, side)),
              PosIcon::bell, icon);
}

}  // namespace velora
