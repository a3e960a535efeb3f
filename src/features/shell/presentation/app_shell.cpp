/*
 * Builds the main screen around the current page: top bar, page, cart and navigation, in one row
 * when wide, and stacked with a sliding cart sheet when narrow. Provider changes go through
 * scheduleRefresh, which folds a burst into one queued refresh. That pass rebuilds the frame when
 * the width class flips, replaces the page when its key changes, and hands fresh values to the
 * bars. In the narrow form placeOverlays positions the cart bar, scrim and sheet from two
 * animations, so it also runs on animation steps, frame resizes and drags.
 */
#include "features/shell/presentation/app_shell.h"

#include "core/providers/provider_container.h"
#include "core/session/permission_providers.h"
#include "core/session/root_providers.h"
#include "core/session/session_providers.h"
#include "core/utils/async.h"
#include "domain/common/iqd.h"
#include "features/navigation/application/attention.h"
#include "features/navigation/application/navigation_providers.h"
#include "features/sell/application/bills.h"
#include "features/sell/application/cart_providers.h"
#include "features/sell/presentation/cart_panel.h"
#include "features/sell/presentation/confirm_close_bill.h"
#include "features/sell/presentation/resolve_open_bills.h"
#include "features/shell/application/shell_flows.h"
#include "features/shell/application/shell_sources.h"
#include "features/shell/application/shift_clock.h"
#include "features/shell/application/shift_switch.h"
#include "features/shell/presentation/background_save.h"
#include "features/shell/presentation/go_home.h"
#include "features/shell/presentation/nav_rail.h"
#include "features/shell/presentation/shell_paint_p.h"
#include "features/shell/presentation/top_bar.h"
#include "features/shifts/presentation/close_shift_dialog.h"
#include "features/shifts/presentation/stale_drawer_banner.h"
#include "kit/controls/hover_button.h"
#include "kit/icon/ic.h"
#include "kit/layout/pos_layout_scope.h"
#include "kit/layout/single_child_host.h"
#include "kit/modal/sheet_drag.h"
#include "kit/theme/colour_roles.h"
#include "kit/theme/rounded_box.h"
#include "kit/theme/shadow_painter.h"

#include <QEasingCurve>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace velora {

namespace {

namespace sp = shell_paint;

// The root widget of either layout. It reports its resizes because the narrow layout's cart bar,
// scrim and sheet are placed by hand and have to follow its size.
class Frame : public QWidget {
public:
    std::function<void()> onResize;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), T::page);
    }
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        if (onResize) {
            onResize();
        }
    }
};

// The cart column of the wide layout. Its layout gets a left margin of 1 in buildFrame, which
// leaves room for the line painted at that edge.
class CartBox : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), T::white);
        // The line towards the rail, on the box's left side.
        p.fillRect(QRectF(0, 0, dp(1), height()), T::line);
    }
};

class Scrim : public QWidget {
public:
    // Runs from 0 to 1 and scales the tint's own alpha, so 1 gives the normal tint and not an
    // opaque cover.
    qreal opacity = 0;
    std::function<void()> onTap;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        QColor c = T::withAlpha(T::shadowBase, T::scrimAlpha);
        c.setAlphaF(c.alphaF() * opacity);
        p.fillRect(rect(), c);
    }
    void mousePressEvent(QMouseEvent* event) override {
        // Keeps the press from going on to the parent frame, even when no onTap is set.
        event->accept();
        if (onTap) {
            onTap();
        }
    }
};

class Sheet : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const QRectF r(rect());
        paintShadows(p, r, dp(22),
                     {BoxShadow{T::withAlpha(T::shadowBase, 0x1A), QPointF(0, 16), 40, 0},
                      BoxShadow{T::withAlpha(T::shadowBase, 0x0A), QPointF(0, 2), 6, 0}});
        QPainterPath path;
        // The shape reaches past the widget's bottom by the corner radius, so the lower rounded
        // corners are clipped away and the sheet looks rounded at the top alone.
        path.addRoundedRect(r.adjusted(0, 0, 0, dp(22)), dp(22), dp(22));
        p.setRenderHint(QPainter::Antialiasing);
        p.fillPath(path, T::white);
        p.setPen(QPen(T::line, dp(1)));
        p.drawPath(path);
    }
};

class Handle : public QWidget {
public:
    Handle() {
        setObjectName(QStringLiteral("cartSheetHandle"));
        // The sum follows the painting below: 8 above the grip, 4 for the grip and 10 beneath it.
        setFixedHeight(dpi(8 + 4 + 10));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        paintRoundedBox(p, QRectF(width() / 2.0 - dp(22), dp(8), dp(44), dp(4)), dp(2), T::line);
    }
};

SizedButton* backToListsBar(std::function<void()> onTap) {
    auto* bar = new SizedButton;
    bar->setObjectName(QStringLiteral("backToLists"));
    bar->setAccessibleName(QStringLiteral("رجوع إلى القوائم"));
    const TextStyle style = AppText::sans(13).withWeight(600);
    // The text height is divided by dp(1) to bring it back to unscaled units, then 20 of padding
    // and 1 for the bottom line are added.
    bar->setHint(QSizeF(0, sp::lineHeight(style) / dp(1) + 20 + 1));
    bar->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    bar->setFocusRadius(4);
    bar->setPainter([style](QPainter& p, const QRectF& r, const HoverButton::Look& look) {
        p.fillRect(r, T::white);
        p.fillRect(QRectF(0, r.bottom() - dp(1), r.width(), dp(1)), T::line);
        const QColor ink = T::mix(T::muted, T::brand, look.hover);
        const qreal icon = dp(15);
        // Laid out from the right: the chevron ends 24 in from the edge, and the text gets the
        // space that begins 8 beyond the chevron and stops 24 from the left edge.
        const qreal right = r.right() - dp(24);
        Ic::paint(p, QRectF(right - icon, r.center().y() - icon / 2, icon, icon), PosIcon::chevR,
                  ink);
        sp::text(p, QStringLiteral("رجوع إلى القوائم"), style.withColor(ink),
                 QRectF(r.left() + dp(24), 0, right - icon - dp(8) - r.left() - dp(24),
                        r.height() - dp(1)),
                 TextAlign::start, Qt::AlignVCenter);
    });
    bar->setOnTap(std::move(onTap));
    return bar;
}

// Ending the shift asks first about every bill still open, in every tab;
// the dialog opens only once none is left.
QCoro::Task<> settleShift(QPointer<QWidget> context, ProviderContainer* container) {
    return shell_flows::settleShift(resolveOpenBills(context.data(), *container),
                                    [context, container] {
                                        // Settling the bills can outlast the screen, so the
                                        // guarded pointer is tested before the dialog is opened on
                                        // it.
                                        if (context)
                                            showCloseShiftDialog(context.data(), *container);
                                    });
}

// Ties the shared flow to this screen: the question is confirmCloseBill, opened on context with
// the bill's lines. The guarded pointer is passed on as it is, since the screen may go away in
// between.
QCoro::Task<> closeBill(QPointer<QWidget> context, ProviderContainer* container, QString id) {
    return shell_flows::closeBill(container, std::move(id), [context](CartState cart) {
        return confirmCloseBill(context, cart);
    });
}

}  // namespace

AppShell::AppShell(ProviderContainer& container, PageBuilder pageBuilder, QWidget* parent)
    : QWidget(parent),
      m_container(container),
      m_pageBuilder(std::move(pageBuilder)),
      m_prefs(new ShellPreferences(container, this)),
      m_attention(new AttentionHolder(container, this)) {
    setObjectName(QStringLiteral("appShell"));
    m_scope = new PosLayoutScope(this);
    // Refreshes directly rather than through the queue, so a new layout is applied without waiting
    // for the event loop.
    connect(m_scope, &PosLayoutScope::changed, this, [this](const PosLayout&) { refresh(); });

    m_sheetMotion = new QVariantAnimation(this);
    m_sheetMotion->setDuration(300);
    QEasingCurve sheetCurve(QEasingCurve::BezierSpline);
    sheetCurve.addCubicBezierSegment(QPointF(0.22, 0.61), QPointF(0.36, 1.0), QPointF(1, 1));
    m_sheetMotion->setEasingCurve(sheetCurve);
    // Equal start and end values of 0 stand for a closed sheet at rest: while a motion is not
    // running, its end value is taken as its position.
    m_sheetMotion->setStartValue(0.0);
    m_sheetMotion->setEndValue(0.0);
    connect(m_sheetMotion, &QVariantAnimation::valueChanged, this, [this] { placeOverlays(); });
    m_scrimMotion = new QVariantAnimation(this);
    m_scrimMotion->setDuration(200);
    m_scrimMotion->setStartValue(0.0);
    m_scrimMotion->setEndValue(0.0);
    connect(m_scrimMotion, &QVariantAnimation::valueChanged, this, [this] { placeOverlays(); });

    // The new value is ignored, because refresh reads the providers itself. One handler can
    // therefore serve sources of different types.
    auto again = [this](const auto&) { scheduleRefresh(); };
    container.listen(activeDestinationProvider, this, again);
    container.listen(currentProfileProvider, this, again);
    connect(m_prefs, &StateHolderBase::changed, this, [this] { scheduleRefresh(); });
    connect(m_attention, &StateHolderBase::changed, this, [this] { scheduleRefresh(); });
    container.listen(billsProvider, this, again);
    container.listen(cartProvider, this, again);
    container.listen(openShiftProvider, this, again);
    container.listen(cartSheetOpenProvider, this, again);
    container.listen(pharmacyProvider, this, again);
    container.listen(postingGateProvider, this, again);
    container.listen(grantedPermissionsProvider, this, again);
    // The first pass is direct, so the frame, the bars and the page exist when the constructor
    // returns. It also means that the page builder is called during construction and must be
    // usable by then.
    refresh();
}

AppShell::~AppShell() = default;

PosLayout AppShell::layout() const {
    return m_scope->layout();
}

QWidget* AppShell::page() const {
    return m_pageHost ? m_pageHost->child() : nullptr;
}

void AppShell::setHasCartPanel(bool has) {
    if (has != m_hasCart) {
        m_hasCart = has;
        scheduleRefresh();
    }
}

void AppShell::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The scope sits in no layout, so its size has to be set by hand to fill the shell.
    m_scope->setGeometry(rect());
}

void AppShell::scheduleRefresh() {
    // One queued pass serves the requests made before it runs: a bill change and a cart change in
    // the same turn cost one refresh, not two.
    if (m_pending) {
        return;
    }
    m_pending = true;
    // With the shell as the receiver, Qt drops the queued call if the shell is destroyed first.
    QMetaObject::invokeMethod(
        this, [this] { refresh(); }, Qt::QueuedConnection);
}

// A missing profile and an empty name both give a dash, so the navigation gets some text to show.
QString AppShell::userName() const {
    const auto profile = m_container.read(currentProfileProvider).valueOr(std::nullopt);
    return profile && !profile->fullName.isEmpty() ? profile->fullName : QStringLiteral("—");
}

QString AppShell::roleLabel() const {
    const auto profile = m_container.read(currentProfileProvider).valueOr(std::nullopt);
    return profile ? roleLabelOf(profile->role) : QStringLiteral("—");
}

// Gives no value when the device is not marked as serving several pharmacies, and none while the
// pharmacy is unread. The top bar and the navigation both take their label from here.
std::optional<QString> AppShell::whereAmI() const {
    if (!m_container.read(multiPharmacyDeviceProvider)) {
        return std::nullopt;
    }
    const auto pharmacy = m_container.read(pharmacyProvider).valueOr(std::nullopt);
    if (!pharmacy) {
        return std::nullopt;
    }
    return pharmacy->name;
}

// Creates a whole new widget tree for the current m_wide. The bars and the page host start without
// contents, so refresh has to fill them afterwards; calling this alone would leave a blank frame.
void AppShell::buildFrame() {
    m_framed = true;
    // The new page host is empty. Without the reset, an unchanged key would make refresh skip
    // building a page for it.
    m_pageKey.reset();
    auto* frame = new Frame;
    frame->setObjectName(m_wide ? QStringLiteral("wideShell") : QStringLiteral("phoneShell"));
    m_frame = frame;
    // The resize callback is a plain function, not a Qt connection, so nothing disconnects it when
    // the shell goes; the guarded pointer takes care of that case.
    QPointer<AppShell> self(this);
    frame->onResize = [self] {
        if (self) {
            self->placeOverlays();
        }
    };

    auto* center = new QWidget;
    center->setObjectName(QStringLiteral("centerColumn"));
    auto* column = new QVBoxLayout(center);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new StaleDrawerBanner(m_container));
    m_topBar = new TopBar;
    column->addWidget(m_topBar);
    // The callbacks and the cart bar's painter capture this pointer rather than the shell, so the
    // container has to outlive the widgets built here.
    ProviderContainer* container = &m_container;
    m_backToLists = backToListsBar(
        [container] { container->read(activeDestinationProvider).select(Destination::lists); });
    column->addWidget(m_backToLists);
    m_pageHost = new SingleChildHost;
    m_pageHost->setObjectName(QStringLiteral("pageHost"));
    column->addWidget(m_pageHost, 1);
    // Made before the branch because both layouts use it: as the last item of the row when wide,
    // and below the page when narrow.
    m_rail = new NavRail(m_container);

    if (m_wide) {
        auto* row = new QHBoxLayout(frame);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        row->addWidget(center, 1);
        auto* cartBox = new CartBox;
        cartBox->setObjectName(QStringLiteral("cartBox"));
        auto* cartColumn = new QVBoxLayout(cartBox);
        cartColumn->setContentsMargins(1, 0, 0, 0);
        cartColumn->addWidget(new CartPanel(m_container));
        m_cartBox = cartBox;
        row->addWidget(cartBox);
        row->addWidget(m_rail);
        // These overlays belong to the narrow layout. Clearing the pointers keeps later code from
        // reaching into the frame that is being replaced.
        m_cartBar = nullptr;
        m_scrim = nullptr;
        m_sheet = nullptr;
    } else {
        auto* stack = new QVBoxLayout(frame);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(0);
        stack->addWidget(center, 1);
        stack->addWidget(m_rail);
        // A null box tells refresh that there is no side cart to show or size.
        m_cartBox = nullptr;

        // The bar, the scrim and the sheet are children of the frame but in no layout, so they
        // float over the page and get their geometry from placeOverlays.
        auto* bar = new SizedButton(frame);
        bar->setObjectName(QStringLiteral("mobileCartBar"));
        bar->setFocusRadius(16);
        // The cart and its total are read at paint time, so the painter is set once and a call to
        // update is enough to show new contents.
        bar->setPainter([container](QPainter& p, const QRectF& r, const HoverButton::Look&) {
            const CartState cart = container->read(cartProvider).state();
            const bool full = !cart.isEmpty();
            // The inset leaves room for the shadow inside the widget, with more at the bottom
            // because the shadow falls downwards.
            const QRectF body = r.adjusted(dp(2), dp(2), -dp(2), -dp(4));
            if (full) {
                paintShadows(p, body, dp(16), T::lift(T::green, 26, 82, 10));
                QLinearGradient g(body.topLeft(), body.bottomRight());
                g.setColorAt(0, T::green);
                g.setColorAt(1, T::greenDeep);
                QPainterPath path;
                path.addRoundedRect(body, dp(16), dp(16));
                p.setRenderHint(QPainter::Antialiasing);
                p.fillPath(path, g);
            } else {
                paintShadows(p, body, dp(16),
                             {BoxShadow{T::withAlpha(T::shadowBase, 0x0F), QPointF(0, 4), 14, 0},
                              BoxShadow{T::withAlpha(T::shadowBase, 0x0A), QPointF(0, 1), 2, 0}});
                paintRoundedBox(p, body, dp(16), T::white, T::line, dp(1));
            }
            const QColor ink = full ? T::white : T::ink2;
            const QRectF badge(body.right() - dp(14) - dp(28), body.center().y() - dp(14), dp(28),
                               dp(28));
            paintRoundedBox(p, badge, dp(9), full ? Roles::onAccentBadge() : T::soft);
            sp::text(p, Iqd::format(cart.units()), AppText::mono(13).withWeight(800).withColor(ink),
                     badge, Qt::AlignCenter, 1, Qt::LeftToRight);
            qreal left = body.left() + dp(14);
            if (full) {
                const TextStyle totalStyle = AppText::mono(15).withWeight(800).withColor(T::white);
                const QString total = Iqd::withSymbol(container->read(cartTotalsProvider).totalIqd);
                const qreal tw = sp::width(total, totalStyle);
                sp::text(p, total, totalStyle, QRectF(left, body.top(), tw + dp(2), body.height()),
                         Qt::AlignCenter);
                // At scale 1, a total 60 wide puts the label at 14 + 60 + 2 + 12 = 88 from the
                // body's left edge; with an empty cart it starts at 14.
                left += tw + dp(2) + dp(12);
            }
            sp::text(
                p,
                full ? QStringLiteral("عرض الفاتورة") : QStringLiteral("السلة فارغة — اختر منتجاً"),
                AppText::sans(13.5).withWeight(700).withColor(ink),
                QRectF(left, body.top(), badge.left() - dp(12) - left, body.height()),
                TextAlign::start, Qt::AlignVCenter);
        });
        m_cartBar = bar;

        auto* scrim = new Scrim;
        scrim->setParent(frame);
        scrim->setObjectName(QStringLiteral("cartScrim"));
        // Changes the provider and nothing else. Its listener schedules a refresh, and that starts
        // the closing motion.
        scrim->onTap = [container] { container->read(cartSheetOpenProvider).set(false); };
        m_scrim = scrim;

        auto* sheet = new Sheet;
        sheet->setParent(frame);
        sheet->setObjectName(QStringLiteral("cartSheet"));
        auto* sheetColumn = new QVBoxLayout(sheet);
        sheetColumn->setContentsMargins(0, 1, 0, 0);
        sheetColumn->setSpacing(0);
        auto* handle = new Handle;
        sheetColumn->addWidget(handle);
        sheetColumn->addWidget(new CartPanel(m_container), 1);
        auto* drag = new SheetDrag(sheet);
        drag->setOnClose([container] { container->read(cartSheetOpenProvider).set(false); });
        drag->handle(handle);
        connect(drag, &SheetDrag::offsetChanged, this, [self] {
            if (self) {
                self->placeOverlays();
            }
        });
        // Stored as a property of the sheet so that placeOverlays can find the drag offset again;
        // it goes away together with the sheet.
        sheet->setProperty("velora_drag", QVariant::fromValue<QObject*>(drag));
        m_sheet = sheet;
        const bool open = m_container.read(cartSheetOpenProvider).state();
        // A new sheet takes the current state at rest, without sliding: a cart left open before a
        // change to wide and back is open again at once. setSheetOpen then finds both motions at
        // their target and leaves them alone.
        m_sheetMotion->stop();
        m_sheetMotion->setStartValue(open ? 1.0 : 0.0);
        m_sheetMotion->setEndValue(open ? 1.0 : 0.0);
        m_scrimMotion->stop();
        m_scrimMotion->setStartValue(open ? 1.0 : 0.0);
        m_scrimMotion->setEndValue(open ? 1.0 : 0.0);
    }
    // Comes last because taking the child may resize the frame, which runs placeOverlays on the
    // pointers set above.
    m_scope->setChild(frame);
}

// Sends both motions towards open (1) or closed (0) from wherever they stand, so a reversal does
// not jump: closing a sheet that has opened to 0.6 runs from 0.6 down to 0.
void AppShell::setSheetOpen(bool open) {
    const qreal target = open ? 1.0 : 0.0;
    for (QVariantAnimation* motion : {m_sheetMotion, m_scrimMotion}) {
        const qreal now = motion->state() == QAbstractAnimation::Running
                              ? motion->currentValue().toReal()
                              : motion->endValue().toReal();
        // Refresh calls this on each narrow pass, so a motion already resting at its target must
        // not be started again.
        if (now == target && motion->endValue().toReal() == target) {
            continue;
        }
        motion->stop();
        motion->setStartValue(now);
        motion->setEndValue(target);
        motion->start();
    }
}

// Ends running motions at once by moving their clock to the full duration, which puts them at
// their end value. The overlays are then placed even if nothing was moving.
void AppShell::settle() {
    for (QVariantAnimation* motion : {m_sheetMotion, m_scrimMotion}) {
        if (motion->state() == QAbstractAnimation::Running) {
            motion->setCurrentTime(motion->duration());
        }
    }
    placeOverlays();
}

// Works out visibility, geometry and stacking from current state alone, keeping nothing between
// calls, so its many callers need no agreed order. It does nothing in the wide layout or before a
// frame exists.
void AppShell::placeOverlays() {
    if (m_wide || !m_frame) {
        return;
    }
    const Destination active = m_container.read(activeDestinationProvider).state();
    const bool showCart = active == Destination::sell && m_hasCart;
    const bool open = m_container.read(cartSheetOpenProvider).state();
    const QRect area = m_frame->rect();
    auto valueOf = [](QVariantAnimation* motion) {
        return motion->state() == QAbstractAnimation::Running ? motion->currentValue().toReal()
                                                              : motion->endValue().toReal();
    };
    const qreal sheetT = valueOf(m_sheetMotion);
    const qreal scrimT = valueOf(m_scrimMotion);
    if (m_cartBar) {
        m_cartBar->setVisible(showCart && !open);
        const int h = dpi(28 + 22 + 6);
        // In a frame 800 high at scale 1, the bar is 56 high with its top at 800 - 74 - 56 = 670
        // and its bottom at 726.
        m_cartBar->setGeometry(dpi(10), area.height() - dpi(74) - h, area.width() - dpi(20), h);
        // The order of the raise calls matters: bar, then scrim, then sheet, which leaves the
        // sheet on top and the scrim between it and the rest.
        m_cartBar->raise();
        m_cartBar->update();
        const bool full = !m_container.read(cartProvider).state().isEmpty();
        auto* bar = static_cast<SizedButton*>(m_cartBar.data());
        ProviderContainer* container = &m_container;
        // The handler is replaced when the bar's active flag disagrees with the cart. An empty
        // cart gets an empty function, so a tap on the bar cannot open the sheet.
        if (full != bar->isActive()) {
            bar->setOnTap(full ? std::function<void()>([container] {
                container->read(cartSheetOpenProvider).set(true);
            })
                               : std::function<void()>());
        }
        bar->setAccessibleName(full ? QStringLiteral("عرض الفاتورة")
                                    : QStringLiteral("السلة فارغة — اختر منتجاً"));
    }
    if (auto* scrim = static_cast<Scrim*>(m_scrim.data())) {
        scrim->opacity = scrimT;
        // Stays visible after closing until the fade has reached 0; testing open alone would cut
        // the fade short. The sheet below follows the same rule with its own motion.
        scrim->setVisible(showCart && (open || scrimT > 0));
        scrim->setGeometry(area);
        scrim->raise();
        scrim->update();
    }
    if (m_sheet) {
        const int h = int(std::lround(dp(layout().cartSheetHeight())));
        auto* drag = qobject_cast<SheetDrag*>(m_sheet->property("velora_drag").value<QObject*>());
        const qreal dragOffset = drag ? dp(drag->offset()) : 0;
        // A closed sheet is pushed down by slightly more than its height, so that it clears the
        // bottom edge. With h at 500 the shift is 510 at sheetT 0, 255 at 0.5 and 0 at 1, and the
        // drag distance is added on top.
        const qreal down = (1 - sheetT) * 1.02 * h + dragOffset;
        m_sheet->setVisible(showCart && (open || sheetT > 0));
        m_sheet->setGeometry(0, area.height() - h + int(std::lround(down)), area.width(), h);
        m_sheet->raise();
    }
}

void AppShell::refresh() {
    // Cleared first, so a change made while this pass runs queues another one instead of being
    // lost. A direct call clears it too, and a pass already queued then still runs.
    m_pending = false;
    const PosLayout lay = m_scope->layout();
    // A width of exactly 900 still gets the narrow frame. Resizing within one class keeps the
    // existing frame and its widgets.
    const bool wide = lay.width() > 900;
    if (!m_framed || wide != m_wide) {
        m_wide = wide;
        buildFrame();
    }
    ProviderContainer* container = &m_container;
    QPointer<AppShell> self(this);
    const Destination active = m_container.read(activeDestinationProvider).state();
    const PostingGate gate = m_container.read(postingGateProvider);
    const PageKey key = pageKeyOf(m_container, active, gate);
    // Replacing the page discards whatever state its widget holds, so it is done only for a new
    // key or a new frame, and other refreshes leave the page alone.
    if (!m_pageKey || !(*m_pageKey == key)) {
        m_pageKey = key;
        m_pageHost->setChild(m_pageBuilder(active));
    }
    m_backToLists->setVisible(!destinations::info(active).inRail);

    // The top bar.
    const BillsState& bills = m_container.read(billsProvider).state();
    const CartState& cart = m_container.read(cartProvider).state();
    TopBarValues top;
    top.layout = lay;
    top.destination = active;
    top.pharmacyLabel = whereAmI();
    for (int i = 0; i < bills.order.size(); ++i) {
        const QString& id = bills.order[i];
        // The active bill is counted from the cart and the others from the parked map, where an id
        // without an entry yields a default cart.
        const bool isActive = id == bills.activeId;
        const int items = isActive ? cart.lineCount() : bills.parked.value(id).lineCount();
        // The last value is the position counted from 1, so when the first of three bills leaves
        // the order, the other two become 1 and 2.
        top.bills.append(BillRecord{isActive, id, items, i + 1});
    }
    top.canAddBill = bills.order.size() < Bills::kMaxBills;
    top.onSwitchBill = [container](QString id) { container->read(billsProvider).switchTo(id); };
    top.onCloseBill = [self, container](QString id) {
        runUnawaited(closeBill(QPointer<QWidget>(self.data()), container, id));
    };
    top.onNewBill = [container] { container->read(billsProvider).openNew(); };
    // Set on the sell page alone; elsewhere the callback stays empty. In the same way onSettle
    // below stays empty without an open shift.
    if (active == Destination::sell) {
        top.onSimpleSell = [self, container] {
            saveInBackground(self, shell_preferences::saveSellMode(*container, SellMode::simple));
        };
    }
    const auto shift = m_container.read(openShiftProvider).valueOr(std::nullopt);
    if (shift) {
        top.onSettle = [self, container] {
            if (self) {
                runUnawaited(settleShift(QPointer<QWidget>(self.data()), container));
            }
        };
    }
    top.sessionClock = shiftClock(shift);
    m_topBar->setValues(std::move(top));

    // The navigation.
    NavRailValues nav;
    nav.layout = lay;
    nav.active = active;
    const RailList desktop = m_prefs->state().rail;
    nav.railKeys = desktop;
    if (!wide) {
        // Until the phone bar has a list of its own, it shows the wide rail's keys.
        const auto phone = m_prefs->state().phoneRail;
        if (phone) {
            nav.railKeys = *phone;
        }
        nav.onSelect = [container](Destination d) {
            // Closed before the page changes; otherwise the sheet would still count as open and
            // reappear on the next visit to the sell page.
            container->read(cartSheetOpenProvider).set(false);
            container->read(activeDestinationProvider).select(d);
        };
        // Given to the narrow navigation alone. The true argument sends the list to the phone
        // bar's repository, which leaves the wide rail's stored list untouched.
        nav.onSaveKeys = [self, container](RailList list) {
            saveInBackground(self, shell_preferences::saveRail(*container, true, list));
        };
    } else {
        nav.onSelect = [container](Destination d) {
            container->read(activeDestinationProvider).select(d);
        };
    }
    nav.userName = userName();
    nav.roleLabel = roleLabel();
    nav.pharmacyLabel = whereAmI();
    nav.attention = m_attention->state();
    // Separate copies for the callback, since nav is moved into the rail below while the callback
    // may run much later.
    const QString name = nav.userName;
    const QString role = nav.roleLabel;
    nav.onShiftSwitch = [self, container, name, role] {
        runUnawaited(askShiftSwitch(self, container, name, role));
    };
    nav.onHome = [self, container] { runUnawaited(goHome(self, container)); };
    m_rail->setValues(std::move(nav));

    // The cart.
    const bool showCart = active == Destination::sell && m_hasCart;
    if (m_cartBox) {
        m_cartBox->setVisible(showCart);
        m_cartBox->setFixedWidth(dpi(lay.cartWidth()));
    }
    if (!m_wide) {
        // The motions are updated first because placeOverlays reads their values. It is still
        // called directly, as a refresh that starts no motion, such as one for a first cart line,
        // would otherwise leave the bar's tap handler and text out of date.
        setSheetOpen(m_container.read(cartSheetOpenProvider).state());
        placeOverlays();
    }
}

}  // namespace velora
