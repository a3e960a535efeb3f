/*
 * Opens a panel of kits from a button, passes the chosen kit on and confirms the addition in a
 * toast. KitsButton::open() pushes an overlay route whose page holds the panel; the panel closes
 * the route with a KitChoice, and the callback given to push() turns that into a kit addition or a
 * move to the kits page. Button and toast don't know each other: the callback writes to the holder
 * behind lastKitAdditionProvider, and KitToast listens to that holder and clears it on hiding. A
 * route that ends without a choice changes nothing.
 */
#include "features/kits/presentation/kits_button.h"

#include <QEasingCurve>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/providers/provider_container.h"
#include "core/session/permission_providers.h"
#include "core/session/session_providers.h"
#include "core/utils/clock.h"
#include "domain/common/bidi_text.h"
#include "domain/common/iqd.h"
#include "features/kits/application/kit_editor_view.h"
#include "features/kits/application/kit_notifiers.h"
#include "features/kits/presentation/kit_parts.h"
#include "features/navigation/application/navigation_providers.h"
#include "kit/catalogue/product_name.h"
#include "kit/icon/ic.h"
#include "kit/layout/clear_scroll_area.h"
#include "kit/layout/paint_direction.h"
#include "kit/layout/pos_layout.h"
#include "kit/modal/modal_text_field.h"
#include "kit/modal/sheet_drag.h"
#include "kit/overlay/overlay_host.h"
#include "kit/overlay/overlay_route.h"
#include "kit/overlay/toast_stack.h"
#include "kit/text/shaped_text.h"
#include "kit/text/text_block.h"
#include "kit/theme/app_text.h"
#include "kit/theme/colour_roles.h"
#include "kit/theme/display_scale.h"
#include "kit/theme/shadow_painter.h"

namespace velora {

namespace {

// What the panel was closed with.
struct KitChoice {
    // One of three outcomes: a kit to add, newKit to open the kits page with a request for a new
    // kit, or neither, which only opens that page. The callback in open() looks at picked first,
    // so newKit has no effect beside it.
    std::optional<ResolvedKit> picked;  // none: manage
    bool newKit = false;
};

QString label() {
    return QStringLiteral("مجموعات");
}

// One active kit of the panel: tile, name, summary, count and price, a warning
// per line out of stock or gone, and a plus badge.
HoverButton* kitsButtonPanelRow(const ResolvedKit& kit, bool first, bool compact,
                                std::function<void()> onTap) {
    auto* row = new HoverButton(std::move(onTap));
    row->setObjectName(QStringLiteral("kitsPanelRow"));
    row->setFocusRadius(0);
    // Hover fades the tint in through its alpha, so 0.5 gives int(127.5) = 127. The rule stops 14
    // px short of both sides: 364 px in a row 392 px wide.
    row->setPainter([first](QPainter& p, const QRectF& r, const HoverButton::Look& look) {
        if (look.hover > 0)
            p.fillRect(r, T::withAlpha(T::hoverTint, int(255 * look.hover)));
        if (!first)
            p.fillRect(QRectF(r.left() + dp(14), r.top(), r.width() - dp(28), dp(1)), T::line);
    });
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(dpi(14), dpi(10), dpi(14), dpi(10));
    line->setSpacing(dpi(10));
    line->addWidget(new KitTile(PosIcon::kit, DosageForm::tablet, true, 36), 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(dpi(2));
    auto* name = new ProductName(kit.name(), AppText::sans(14).withWeight(700));
    name->setObjectName(QStringLiteral("kitsPanelRowName"));
    column->addWidget(name);
    auto* summary = new TextBlock(kit.summary(), AppText::sans(12).withColor(T::muted));
    summary->setObjectName(QStringLiteral("kitsPanelRowSummary"));
    summary->setSingleLine(true);
    column->addWidget(summary);
    auto* figures = new TextBlock(itemCountAr(kit.lines.size()) + QStringLiteral(" · ") +
                                      Iqd::format(kit.priceIqd()) + QStringLiteral(" د.ع"),
                                  AppText::sans(12).withWeight(700).withColor(T::ink2));
    figures->setObjectName(QStringLiteral("kitsPanelRowFigures"));
    column->addWidget(figures);
    const auto warn = [&column](const QString& text) {
        auto* w = new TextBlock(QStringLiteral("⚠ ") + text,
                                AppText::sans(11).withWeight(700).withColor(T::noteWarnInk));
        w->setObjectName(QStringLiteral("kitsPanelRowWarning"));
        w->setSingleLine(true);
        column->addWidget(w);
    };
    // Each affected line adds its own warning, so the row grows with them. A warning doesn't
    // disable the row: the kit can still be tapped.
    for (const ResolvedKitLine& out : kit.outOfStock())
        warn(isolate(out.name()) + QStringLiteral(" غير متوفر"));
    for (const ResolvedKitLine& gone : kit.gone())
        warn(isolate(gone.name()) + QStringLiteral(" لم تعد في المواد"));
    line->addLayout(column, 1);
    auto* plus = new KitTile(PosIcon::plus, DosageForm::tablet, true, compact ? 34 : 28);
    line->addWidget(plus, 0, Qt::AlignVCenter);
    return row;
}

// The panel: header, search above five active kits, the list or an empty
// state, and the manage footer for people who may manage kits.
class KitsPanel : public QWidget {
public:
    // Builds the fixed parts once and leaves the list to rebuild(), which must come after them
    // since it uses the count, search box, footer and scroll area made here. The panel starts
    // without a parent; KitsPanelPage adopts it afterwards.
    KitsPanel(ProviderContainer& container, bool compact, OverlayRoute& route)
        : m_kits(new KitListingHolder(container, this)), m_compact(compact), m_route(&route) {
        setObjectName(QStringLiteral("kitsPanel"));
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, dpi(compact ? 8 : 4), 0, dpi(6));
        column->setSpacing(0);
        m_grab = new QWidget(this);
        auto* grabColumn = new QVBoxLayout(m_grab);
        grabColumn->setContentsMargins(0, 0, 0, 0);
        grabColumn->setSpacing(dpi(6));
        if (compact) {
            auto* grip = new QWidget(m_grab);
            grip->setObjectName(QStringLiteral("kitsPanelGrip"));
            grip->setFixedSize(dpi(40), dpi(5));
            grip->setStyleSheet(
                QStringLiteral("background:%1;border-radius:2px;").arg(cssColour(Roles::grip)));
            grabColumn->addWidget(grip, 0, Qt::AlignHCenter);
        }
        auto* header = new QHBoxLayout;
        header->setContentsMargins(dpi(16), dpi(8), dpi(16), dpi(8));
        header->setSpacing(dpi(8));
        header->addWidget(new Ic(PosIcon::kit, 18, T::brand));
        header->addWidget(
            new TextBlock(QStringLiteral("المجموعات"), AppText::sans(15).withWeight(800)), 1);
        m_count = new TextBlock({}, AppText::sans(12).withColor(T::muted));
        m_count->setObjectName(QStringLiteral("kitsPanelCount"));
        header->addWidget(m_count);
        grabColumn->addLayout(header);
        column->addWidget(m_grab);
        // The drag helper exists in both forms but is enabled, and given the grip and header as
        // its handle, only for the compact sheet.
        m_drag = new SheetDrag(this);
        m_drag->setEnabled(compact);
        m_drag->setOnClose([this] {
            if (m_route)
                m_route->dismiss();
        });
        if (compact)
            m_drag->handle(m_grab);

        ModalTextFieldOptions options;
        options.hint = QStringLiteral("اسم المجموعة أو مادة فيها");
        options.icon = PosIcon::search;
        m_search = new ModalTextField(options, this);
        m_search->setObjectName(QStringLiteral("kitsPanelSearch"));
        // Each change of the text builds a new list instead of hiding rows. The field lies outside
        // the scroll area and so keeps its text and focus.
        QObject::connect(m_search->edit(), &QLineEdit::textChanged, this, [this] { rebuild(); });
        auto* searchBox = new QWidget(this);
        auto* searchLayout = new QVBoxLayout(searchBox);
        searchLayout->setContentsMargins(dpi(14), 0, dpi(14), dpi(8));
        searchLayout->addWidget(m_search);
        m_searchBox = searchBox;
        column->addWidget(searchBox);

        m_scroll = clearScrollArea(this, QStringLiteral("kitsPanelList"));
        column->addWidget(m_scroll, 1);
        m_footer = new HoverButton([this] { close(KitChoice{std::nullopt, false}); }, this);
        m_footer->setObjectName(QStringLiteral("kitsPanelManage"));
        m_footer->setFixedHeight(dpi(46));
        HoverButton* footer = m_footer;
        m_footer->setPainter([footer](QPainter& p, const QRectF& r, const HoverButton::Look& look) {
            p.setRenderHint(QPainter::Antialiasing);
            p.fillRect(QRectF(r.left(), r.top(), r.width(), dp(1)), T::line);
            const QColor ink = T::mix(T::ink2, T::brand, look.hover);
            const auto text = ShapedText::shape(QStringLiteral("إدارة المجموعات"),
                                                AppText::sans(13).withWeight(700).withColor(ink),
                                                {.singleLine = true});
            const qreal icon = dp(16);
            // The width given to centred() must be the sum of what run.take() uses up, here icon,
            // 6 px gap and text; otherwise the pair would sit off centre.
            auto run = PaintDirection(footer).centred(r, icon + dp(6) + text.width());
            Ic::paint(p, run.take(icon, icon, dp(6)), PosIcon::settings, ink);
            text.draw(p, run.take(text.width(), text.height()), Qt::AlignCenter);
        });
        column->addWidget(m_footer);

        connect(m_kits, &StateHolderBase::changed, this, [this] { rebuild(); });
        rebuild();
        // Focus is asked for through the event loop because the panel has no parent and isn't on
        // screen yet while its constructor runs. For the same reason the test is isVisibleTo():
        // isVisible() would still be false here.
        if (m_searchBox->isVisibleTo(this))
            QMetaObject::invokeMethod(
                this, [this] { m_search->edit()->setFocus(Qt::PopupFocusReason); },
                Qt::QueuedConnection);
    }

    ModalTextField* search() const { return m_search; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect()).adjusted(dp(1), dp(1), -dp(1), -dp(1));
        QPainterPath path;
        // The sheet rests on the bottom edge of the page, so only its top corners are rounded,
        // each curve with the true corner as its control point.
        if (m_compact) {
            const qreal rad = dp(18);
            path.moveTo(r.left(), r.bottom());
            path.lineTo(r.left(), r.top() + rad);
            path.quadTo(r.topLeft(), QPointF(r.left() + rad, r.top()));
            path.lineTo(r.right() - rad, r.top());
            path.quadTo(r.topRight(), QPointF(r.right(), r.top() + rad));
            path.lineTo(r.right(), r.bottom());
            path.closeSubpath();
        } else {
            path.addRoundedRect(r, dp(14), dp(14));
        }
        p.fillPath(path, T::white);
        p.setPen(QPen(T::line, dp(1)));
        p.drawPath(path);
    }
    // An accepted press stops here; otherwise it would travel on to the parent widgets and could
    // reach the barrier like a press beside the panel.
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Escape && m_route) {
            m_route->dismiss();
            event->accept();
            return;
        }
        QWidget::keyPressEvent(event);
    }

private:
    // The choice is unpacked in open() by this exact type; a result of another type would be
    // ignored there. Once the route is gone the guarded pointer is null and the call does nothing.
    void close(KitChoice choice) {
        if (m_route)
            m_route->closeWith(std::move(choice));
    }

    void rebuild() {
        const KitListing listing = m_kits->state();
        const auto& all = listing.all;
        const auto& active = listing.active;
        const bool canManage = listing.mayManage;
        m_count->setText(active.isEmpty() ? QString() : kitCountAr(active.size()));
        m_searchBox->setVisible(active.size() > 5);
        m_footer->setVisible(canManage && !all.isEmpty());
        // A hidden box counts as an empty query. If kits were paused until five remained while
        // text stood in the field, that text would otherwise go on filtering with no field in
        // sight to clear it.
        const QString query =
            m_searchBox->isVisibleTo(this) ? m_search->text().trimmed().toLower() : QString();
        auto* list = new QWidget;
        auto* column = new QVBoxLayout(list);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        // Captures the locals of rebuild() by reference and so may be used only within this call.
        // The handler of the create button captures just the panel, since it runs after rebuild()
        // has returned.
        const auto empty = [&](const QString& title, const QString& text, bool withButton) {
            auto* box = new QWidget(list);
            box->setObjectName(QStringLiteral("kitsPanelEmpty"));
            auto* c = new QVBoxLayout(box);
            c->setContentsMargins(dpi(20), dpi(22), dpi(20), dpi(22));
            c->setSpacing(dpi(8));
            c->addWidget(new KitTile(PosIcon::kit, DosageForm::tablet, true, 44), 0,
                         Qt::AlignHCenter);
            auto* t = new TextBlock(title, AppText::sans(14).withWeight(800));
            t->setObjectName(QStringLiteral("kitsPanelEmptyTitle"));
            t->setAlign(TextBlock::Align::center);
            c->addWidget(t);
            auto* m = new TextBlock(text, AppText::sans(12).withColor(T::muted));
            m->setObjectName(QStringLiteral("kitsPanelEmptyText"));
            m->setAlign(TextBlock::Align::center);
            c->addWidget(m);
            if (withButton) {
                auto* create = new HoverButton([this] { close(KitChoice{std::nullopt, true}); });
                create->setObjectName(QStringLiteral("kitsPanelCreate"));
                create->setFixedHeight(dpi(40));
                create->setMinimumWidth(dpi(150));
                create->setFocusRadius(10);
                create->setPainter(
                    [create](QPainter& p, const QRectF& r, const HoverButton::Look& look) {
                        p.setRenderHint(QPainter::Antialiasing);
                        p.setPen(Qt::NoPen);
                        p.setBrush(
                            T::mix(Roles::accentFill.base, Roles::accentFill.strong, look.hover));
                        p.drawRoundedRect(r, dp(10), dp(10));
                        const auto text =
                            ShapedText::shape(QStringLiteral("إنشاء مجموعة"),
                                              AppText::sans(13).withWeight(700).withColor(T::white),
                                              {.singleLine = true});
                        const qreal icon = dp(15);
                        auto run = PaintDirection(create).centred(r, icon + dp(6) + text.width());
                        Ic::paint(p, run.take(icon, icon, dp(6)), PosIcon::plus, T::white);
                        text.draw(p, run.take(text.width(), text.height()), Qt::AlignCenter);
                    });
                c->addWidget(create, 0, Qt::AlignHCenter);
            }
            column->addWidget(box);
        };
        // The order matters, as an empty full list also means an empty active one. With no kits at
        // all the footer is hidden, so managers get the create button here; with all kits paused
        // the footer is their way to the kits page.
        if (all.isEmpty()) {
            empty(QStringLiteral("لا توجد مجموعات بعد"),
                  QStringLiteral("المجموعة أدوية ومواد تُضاف إلى السلة بضغطة واحدة"), canManage);
        } else if (active.isEmpty()) {
            empty(QStringLiteral("كل المجموعات موقوفة"),
                  canManage ? QStringLiteral("فعّل مجموعة من صفحة المجموعات لتظهر هنا")
                            : QStringLiteral("اطلب من المسؤول تفعيل مجموعة"),
                  false);
        } else {
            int shown = 0;
            for (const ResolvedKit& kit : active) {
                if (!kit.matches(query))
                    continue;
                // The kit is copied into the handler, as the listing it comes from dies with this
                // call. The first flag follows the shown count, so the first match has no rule
                // above it even if earlier kits were filtered out.
                column->addWidget(kitsButtonPanelRow(kit, shown == 0, m_compact, [this, kit] {
                    close(KitChoice{kit, false});
                }));
                ++shown;
            }
            if (shown == 0) {
                auto* none = new TextBlock(QStringLiteral("لا توجد مجموعة بهذا الاسم"),
                                           AppText::sans(13).withColor(T::muted));
                none->setObjectName(QStringLiteral("kitsPanelNoMatch"));
                none->setAlign(TextBlock::Align::center);
                none->setContentsMargins(dpi(16), dpi(24), dpi(16), dpi(24));
                column->addWidget(none);
            }
        }
        column->addStretch(1);
        // QScrollArea owns its widget and deletes the previous one here, so pointers to rows or
        // labels of the list mustn't be kept across a rebuild.
        m_scroll->setWidget(list);
        // After setWidget, which turns filling on: the card shows through.
        list->setAutoFillBackground(false);
        updateGeometry();
        if (parentWidget())
            QMetaObject::invokeMethod(parentWidget(), [p = QPointer<QWidget>(parentWidget())] {
                if (p)
                    p->update();
            });
    }

    KitListingHolder* m_kits;
    bool m_compact;
    QPointer<OverlayRoute> m_route;
    QWidget* m_grab;
    SheetDrag* m_drag;
    TextBlock* m_count;
    QWidget* m_searchBox;
    ModalTextField* m_search;
    QScrollArea* m_scroll;
    HoverButton* m_footer;
};

// The route's page: the panel under the button (wide) or at the bottom
// centre over a scrim (compact). Presses beside the panel fall through to the
// route's barrier.
class KitsPanelPage : public QWidget {
public:
    KitsPanelPage(ProviderContainer& container, QRect anchor, bool compact, OverlayRoute& route)
        : m_anchor(anchor), m_compact(compact) {
        setObjectName(QStringLiteral("kitsPanelPage"));
        m_panel = new KitsPanel(container, compact, route);
        m_panel->setParent(this);
    }

protected:
    // Places the panel by hand, as the page has no layout. At a scale of 1 a compact page of 720
    // by 1000 gives x = 80, a width of 560 and a height of at most 780. That 78 % limit wins over
    // the minimum of 240 on a very low page.
    void resizeEvent(QResizeEvent*) override {
        const int sw = width();
        const int sh = height();
        const int natural = m_panel->sizeHint().height() + dpi(120);
        if (m_compact) {
            const int w = std::min(sw, dpi(560));
            const int h = std::min(int(sh * 0.78), std::max(dpi(240), natural));
            m_panel->setGeometry((sw - w) / 2, sh - h, w, h);
        } else {
            // The right edge follows the button's: a button ending at x = 700 in a page 1280 wide
            // gives 700 - 392 = 308. Near a side the panel is pushed in to keep 12 px free. The
            // inner std::max keeps the upper bound from falling below the lower one, which
            // std::clamp doesn't allow. The + 1 is there because right() and bottom() of a QRect
            // name the last pixel inside it.
            const int w = std::clamp(sw - dpi(24), 0, dpi(392));
            const int left =
                std::clamp(m_anchor.right() + 1 - w, dpi(12), std::max(dpi(12), sw - w - dpi(12)));
            const int maxH = std::clamp(sh - dpi(120), dpi(200), dpi(560));
            const int h = std::min(maxH, std::max(dpi(200), natural));
            m_panel->setGeometry(left, m_anchor.bottom() + 1 + dpi(6), w, h);
        }
    }

private:
    QRect m_anchor;
    bool m_compact;
    KitsPanel* m_panel;
};

}  // namespace

KitsButton::KitsButton(ProviderContainer& container, KitsButtonVariant variant, QWidget* parent)
    : HoverButton(parent), m_container(container), m_variant(variant) {
    setObjectName(QStringLiteral("kitsButton"));
    setOnTap([this] { open(); });
    setFocusRadius(variant == KitsButtonVariant::icon ? 10 : 12);
    if (variant == KitsButtonVariant::icon)
        setTip(label());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// Only the bar variant depends on the layout: its label needs a width above 900, and 900 itself is
// too little. sizeHint() and paintButton() both ask here, so the space reserved and the drawing
// agree.
bool KitsButton::showsLabel() const {
    switch (m_variant) {
        case KitsButtonVariant::icon:
            return false;
        case KitsButtonVariant::simple:
            return true;
        case KitsButtonVariant::bar:
            break;
    }
    return PosLayout::resolve(this).width() > 900;
}

// A label measuring 60 px gives 60 + 64 = 124 for simple and 60 + 54 = 114 for bar, the extra
// being icon, gap and side padding. Without its label the bar variant is a 42 px square.
QSize KitsButton::sizeHint() const {
    const auto text =
        ShapedText::shape(label(), AppText::sans(14).withWeight(700), {.singleLine = true});
    switch (m_variant) {
        case KitsButtonVariant::icon:
            return {dpi(40), dpi(40)};
        case KitsButtonVariant::simple:
            return {int(text.width() + dp(20 + 8 + 36)), dpi(58)};
        case KitsButtonVariant::bar:
            break;
    }
    return {showsLabel() ? int(text.width() + dp(18 + 8 + 28)) : dpi(42), dpi(42)};
}

// The bar variant's size depends on the layout around it, so the hint is renewed when the button
// is resized, shown or given another parent. Without this the parent layout could keep a size from
// before the label appeared or vanished.
bool KitsButton::event(QEvent* event) {
    if (event->type() == QEvent::Resize || event->type() == QEvent::Show ||
        event->type() == QEvent::ParentChange)
        updateGeometry();
    return HoverButton::event(event);
}

void KitsButton::paintButton(QPainter& p, const Look& look) {
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QColor border = T::mix(T::line, T::brand, look.hover);
    const QColor ink = T::mix(T::ink2, T::brand, look.hover);
    p.setPen(QPen(border, dp(1)));
    p.setBrush(look.hover > 0 ? T::mix(T::white, T::brandSoft, look.hover) : T::white);
    p.drawRoundedRect(r, dp(m_variant == KitsButtonVariant::icon ? 10 : 12),
                      dp(m_variant == KitsButtonVariant::icon ? 10 : 12));
    const qreal icon = dp(m_variant == KitsButtonVariant::simple ? 20 : 18);
    if (!showsLabel()) {
        Ic::paint(p, QRectF(r.center().x() - icon / 2, r.center().y() - icon / 2, icon, icon),
                  PosIcon::kit, ink);
        return;
    }
    const auto text = ShapedText::shape(label(), AppText::sans(14).withWeight(700).withColor(ink),
                                        {.singleLine = true});
    auto run = PaintDirection(this).centred(r, icon + dp(8) + text.width());
    Ic::paint(p, run.take(icon, icon, dp(8)), PosIcon::kit, ink);
    text.draw(p, run.take(text.width(), text.height()), Qt::AlignCenter);
}

void KitsButton::open() {
    if (!isVisible() || width() <= 0)
        return;
    OverlayHost* host = OverlayHost::of(this);
    if (!host)
        return;
    // Measured once, in the coordinates of the host's parent, which mapTo() requires to be an
    // ancestor of the button. The page keeps this rectangle and uses it again whenever it is
    // resized.
    const QRect anchor(mapTo(host->parentWidget() ? host->parentWidget() : window(), QPoint(0, 0)),
                       size());
    const bool compact = host->layout().width() <= 720;
    OverlayRouteOptions options;
    options.barrier = compact ? T::modalBarrier : Roles::none();
    options.barrierLabel = QStringLiteral("إغلاق");
    QPointer<KitsButton> self(this);
    // This is the address of the container itself, not of a member of the button, so the callback
    // doesn't need the button to be alive. The container must outlive the route.
    ProviderContainer* container = &m_container;
    auto* route = host->push(nullptr, options, [self, container](std::any result) {
        if (!result.has_value())
            return;
        auto* choice = std::any_cast<KitChoice>(&result);
        if (!choice)
            return;
        if (choice->picked) {
            container->read(lastKitAdditionProvider).use(*choice->picked);
            return;
        }
        // The request is recorded before the destination changes, so it is already there when the
        // kits page is selected.
        if (choice->newKit)
            container->read(pendingNewKitProvider).request();
        container->read(activeDestinationProvider).select(Destination::kits);
    });
    // The page takes the route in its constructor, so the route is pushed without a page first and
    // receives it here.
    route->setPage(new KitsPanelPage(m_container, anchor, compact, *route));
    m_route = route;
}

// ---- toast -----------------------------------------------------------------

KitToast::KitToast(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), m_container(container) {
    setObjectName(QStringLiteral("kitToast"));
    // While not shown, the toast lets the mouse through to what lies beneath, and the pill does
    // too as its child. show() and hide() switch this, so a fading toast no longer takes clicks.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_pill = new HoverButton([this] { hide(); }, this);
    m_pill->setObjectName(QStringLiteral("kitToastPill"));
    m_pill->setTip(QStringLiteral("إخفاء"));
    m_pill->setFocusRadius(24);
    m_pill->setPainter([this](QPainter& p, const QRectF& r, const HoverButton::Look&) {
        if (!m_shown)
            return;
        p.setRenderHint(QPainter::Antialiasing);
        p.setOpacity(m_opacity);
        const bool warn = m_shown->isWarning();
        p.setPen(Qt::NoPen);
        p.setBrush(warn ? T::orangeDeep : T::ink);
        p.drawRoundedRect(r, dp(16), dp(16));
        const qreal icon = dp(18);
        auto run = PaintDirection(this).from(r, dp(16));
        Ic::paint(p, run.take(icon, icon, dp(10)), warn ? PosIcon::alert : PosIcon::check,
                  T::white);
        // Of the width 60 px are not text: 16 before the icon, 18 for it, a gap of 10 and 16 at
        // the end. place() measures with the same sum, font and line limit, so its height fits
        // what is wrapped here.
        const auto text = ShapedText::shape(
            m_shown->message(), AppText::sans(13).withWeight(700).withColor(T::white),
            {.width = r.width() - dp(16 + 18 + 10 + 16), .maxLines = 3});
        const QRectF textRect = run.take(r.width() - dp(16 + 18 + 10 + 16), text.height());
        text.draw(p, textRect, Qt::AlignLeading | Qt::AlignVCenter);
    });
    m_slideAnimation.setDuration(300);
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.22, 0.61), QPointF(0.36, 1.0), QPointF(1, 1));
    m_slideAnimation.setEasingCurve(curve);
    connect(&m_slideAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_slide = v.toReal();
        place();
    });
    m_fadeAnimation.setDuration(150);
    connect(&m_fadeAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_opacity = v.toReal();
        m_pill->update();
        // The widget leaves the screen only when the fade-out has run down, and m_visible guards
        // against a show() that came in between. The call must be QWidget::hide(), as this class's
        // own hide() returns at once when m_visible is false.
        if (!m_visible && m_opacity <= 0.0)
            QWidget::hide();
    });
    parent->installEventFilter(this);
    connect(ToastStack::of(parent), &ToastStack::changed, this, [this] { place(); });
    QWidget::hide();
    auto& last = container.read(lastKitAdditionProvider);
    connect(&last, &StateHolderBase::changed, this, [this] { follow(); });
}

KitToast::~KitToast() = default;

// Shows an addition only if it differs from the last one, so a repeated signal with the same value
// doesn't restart the toast. An emptied holder clears m_last, which lets an equal addition show
// again later.
void KitToast::follow() {
    const auto& state = m_container.read(lastKitAdditionProvider).state();
    if (state && (!m_last || !(*state == *m_last))) {
        m_last = state;
        show(*state);
    } else if (!state) {
        m_last.reset();
    }
}

void KitToast::show(const KitAddition& addition) {
    m_timer.reset();
    m_shown = addition;
    m_visible = true;
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
    QWidget::show();
    raise();
    // Both animations start from the present values, so a toast called back while hiding, say at
    // opacity 0.4, goes on from 0.4 without a jump.
    m_slideAnimation.stop();
    m_slideAnimation.setStartValue(m_slide);
    m_slideAnimation.setEndValue(1.0);
    m_slideAnimation.start();
    m_fadeAnimation.stop();
    m_fadeAnimation.setStartValue(m_opacity);
    m_fadeAnimation.setEndValue(1.0);
    m_fadeAnimation.start();
    place();
    // Each show() sets a new timer, so a second kit gets the full kShownMs. The guarded pointer
    // covers a toast deleted before the timer ends.
    QPointer<KitToast> self(this);
    m_timer = m_container.read(clockProvider)->callAfter(kShownMs, this, [self] {
        if (self && self->isVisible())
            self->hide();
    });
}

void KitToast::hide() {
    m_timer.reset();
    if (!m_visible)
        return;
    // The flag goes false before the stack is told, because a change of the stack runs place(),
    // which would enter the toast again while the flag was still true. m_shown stays set, so the
    // message can still be drawn during the fade.
    m_visible = false;
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
    if (parentWidget())
        ToastStack::of(parentWidget())->setShown(this, kRank, false, 0);
    m_slideAnimation.stop();
    m_slideAnimation.setStartValue(m_slide);
    m_slideAnimation.setEndValue(0.0);
    m_slideAnimation.start();
    m_fadeAnimation.stop();
    m_fadeAnimation.setStartValue(m_opacity);
    m_fadeAnimation.setEndValue(0.0);
    m_fadeAnimation.start();
    m_container.read(lastKitAdditionProvider).clear();
}

// Finishes running animations at once. Setting the time to the full duration delivers the end
// value through valueChanged, so position and opacity are final and a toast being hidden does
// leave the screen.
void KitToast::settle() {
    for (QVariantAnimation* a : {&m_slideAnimation, &m_fadeAnimation}) {
        if (a->state() == QAbstractAnimation::Running)
            a->setCurrentTime(a->duration());
    }
    m_pill->settle();
}

void KitToast::place() {
    QWidget* host = parentWidget();
    if (!host || !m_shown)
        return;
    // With a host 400 px wide, w is 368 and the text wraps at 308. A message of 150 px on one line
    // gets 150 + 60 + 2 = 212; one of 100 px is widened to 200; one of 500 px is held at 368 and
    // wraps, to three lines at most.
    const int room = std::max(0, host->width() - 2 * dpi(16));
    const int w = std::min(room, dpi(560));
    const auto text = ShapedText::shape(m_shown->message(), AppText::sans(13).withWeight(700),
                                        {.width = w - dp(16 + 18 + 10 + 16), .maxLines = 3});
    const int h = int(std::max(dp(48), text.height() + dp(24)));
    const int natural = int(
        std::min<qreal>(w, ShapedText::shape(m_shown->message(), AppText::sans(13).withWeight(700),
                                             {.singleLine = true})
                                   .width() +
                               dp(16 + 18 + 10 + 16) + 2));
    const int width = std::max(std::min(w, natural), std::min(w, dpi(200)));
    // The sell screens say where their toasts rest (below their search bar)
    // in the "toastTop" property, in logical pixels.
    const QVariant below = host->property("toastTop");
    ToastStack* stack = ToastStack::of(host);
    // The height is divided by dp(1) on the way into the stack, and the offset that comes back is
    // scaled by dpi() below. During the slide-out this step is skipped, as hide() has already
    // taken the toast out.
    if (m_visible)
        stack->setShown(this, kRank, true, h / dp(1));
    const int top = dpi((below.isValid() ? below.toReal() : 24) + stack->offsetOf(this));
    // Slides in from above: with top = 24 and h = 48, m_slide 0 gives 24 - 100.8 = -76.8, out of
    // sight, 0.5 gives -26.4 and 1 gives 24. Whatever top is, the start lies 1.6 heights above the
    // host's edge.
    const int y = int(top - (1 - m_slide) * (top + 1.6 * h));
    setGeometry((host->width() - width) / 2, y, width, h);
    m_pill->setGeometry(0, 0, width, h);
}

bool KitToast::eventFilter(QObject* watched, QEvent* event) {
    // The property event brings in a new toastTop as soon as a screen sets it. The toast only
    // listens and passes the event to the base class without consuming it.
    if (watched == parentWidget() &&
        (event->type() == QEvent::Resize || event->type() == QEvent::DynamicPropertyChange))
        place();
    return QWidget::eventFilter(watched, event);
}

}  // namespace velora
