/*
 * Builds the launcher page as one fresh widget tree from the current pharmacy, profile,
 * preferences, attention set and layout. The constructor subscribes to those sources and builds
 * once; later changes go through `scheduleRebuild`, which queues a single `rebuild`. Taps on the
 * tiles, mode segments and skip row do not alter the widgets: they select a destination or save a
 * preference, and painters and handlers keep the values captured at their build. The shadows of
 * the person block and the main tile are drawn by `TileShadow` layers under the column, which
 * track those widgets through event filters.
 */
#include "features/shell/presentation/launcher_screen.h"

#include "core/display/display_preferences.h"
#include "core/providers/provider_container.h"
#include "core/session/session_providers.h"
#include "core/utils/async.h"
#include "features/navigation/application/attention.h"
#include "features/navigation/application/navigation_providers.h"
#include "features/navigation/presentation/destination_icon.h"
#include "features/navigation/presentation/screen_registry.h"
#include "features/shell/application/shell_sources.h"
#include "features/shell/application/shift_switch.h"
#include "features/shell/presentation/background_save.h"
#include "features/shell/presentation/notification_bell.h"
#include "features/shell/presentation/shell_paint_p.h"
#include "kit/controls/alert_badge.h"
#include "kit/icon/ic.h"
#include "kit/text/text_block.h"
#include "kit/theme/colour_roles.h"
#include "kit/theme/rounded_box.h"
#include "kit/theme/shadow_painter.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QMetaObject>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

namespace velora {

namespace {

namespace sp = shell_paint;

// Draws the pharmacy's logo in a white bordered square. Bytes that do not decode leave `m_image`
// null, and then only the empty square is painted.
class Logo : public QWidget {
public:
    Logo(const QByteArray& bytes, bool compact) : m_compact(compact) {
        setObjectName(QStringLiteral("launcherLogo"));
        m_image.loadFromData(bytes);
        setFixedSize(dpSize(compact ? 42 : 48, compact ? 42 : 48));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        paintRoundedBox(p, QRectF(rect()), dp(m_compact ? 12 : 14), T::white, T::line, dp(1));
        if (!m_image.isNull()) {
            const QRectF inner = QRectF(rect()).adjusted(dp(4), dp(4), -dp(4), -dp(4));
            // The image is fitted inside a 4-unit inset without distortion and centred. In the 48
            // square the inner side is 40, so a 200 by 100 image is drawn 40 by 20.
            const QSizeF fit = QSizeF(m_image.size()).scaled(inner.size(), Qt::KeepAspectRatio);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.drawImage(QRectF(inner.center() - QPointF(fit.width() / 2, fit.height() / 2), fit),
                        m_image);
        }
    }

private:
    bool m_compact;
    QImage m_image;
};

// The main tile's body inside its box: 2 of room on top for the lift.
QRectF mainTileBody(const QRectF& box, const HoverButton::Look& look) {
    // The body is 2 shorter than its box and moves up by what `sp::rise` gives for the look. The
    // tile's painter and its shadow both use this function, so they stay aligned during the hover
    // tween.
    return box.adjusted(0, dp(2), 0, 0).translated(0, -sp::rise(look, dp(2)));
}

// A surface's shadow on a layer of its own beneath the launcher's column:
// its blur spreads past the surface's box instead of being cut by it. The
// layer follows the surface's place and repaints with its hover tween; it
// takes no pointer or focus. `paint` draws the shadow for the surface's box
// (in the layer's coordinates) and look.
class TileShadow : public QWidget {
public:
    static constexpr int kRoom = 36;
    using Paint = std::function<void(QPainter&, const QRectF&, const HoverButton::Look&)>;

    // The tile must already be a descendant of `host`, because the filter is installed on the tile
    // and each parent below `host`. A move of a parent shifts the tile on screen without sending
    // the tile a Move event, so watching the tile alone would leave the shadow behind.
    TileShadow(HoverButton* tile, QWidget* host, const QString& name, Paint paint)
        : QWidget(host), m_tile(tile), m_paint(std::move(paint)) {
        setObjectName(name);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        for (QWidget* w = tile; w && w != host; w = w->parentWidget()) {
            w->installEventFilter(this);
        }
        lower();
        follow();
    }

    // The inverse of the growth in `follow`: taking the margins off the layer gives back the
    // tile's box in the layer's own coordinates.
    QRect tileBox() const { return rect().marginsRemoved(margins()); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::Move:
            case QEvent::Resize:
            case QEvent::Show:
                follow();
                break;
            // The hover tween shows itself only as repaints of the tile, so its paint event is the
            // signal to compare looks. Updating only on a difference matters: repainting the layer
            // can repaint the tile above it, and an unconditional `update` would keep the two
            // triggering each other.
            case QEvent::Paint:
                if (watched == m_tile) {
                    const HoverButton::Look look = m_tile->look();
                    if (look.hover != m_hover || look.press != m_press) {
                        m_hover = look.hover;
                        m_press = look.press;
                        update();
                    }
                }
                break;
            default:
                break;
        }
        // Returning false lets the watched widgets handle their events as usual; the filter only
        // observes.
        return false;
    }
    void paintEvent(QPaintEvent*) override {
        if (!m_tile) {
            return;
        }
        QPainter p(this);
        m_paint(p, QRectF(tileBox()), m_tile->look());
    }

private:
    // The layer needs more room below than on the other sides. At scale 1 the margins are 36, and
    // 54 at the bottom, so a 100 by 50 tile gets a layer of 172 by 140.
    QMargins margins() const {
        const int room = dpi(kRoom);
        return QMargins(room, room, room, room + dpi(18));
    }
    // `mapTo` requires the target to be an ancestor of the tile, so the layer keeps its last
    // geometry while that does not hold. `lower` is repeated to keep the layer under the column.
    void follow() {
        if (!m_tile || !parentWidget() || !parentWidget()->isAncestorOf(m_tile)) {
            return;
        }
        const QRect box(m_tile->mapTo(parentWidget(), QPoint(0, 0)), m_tile->size());
        setGeometry(box.marginsAdded(margins()));
        lower();
        update();
    }

    QPointer<HoverButton> m_tile;
    Paint m_paint;
    // These start below zero so that the first look seen at a tile paint, with hover and press
    // from 0 up, counts as a change.
    qreal m_hover = -1;
    qreal m_press = -1;
};

// The avatar's circle inside the person block.
QRectF avatarCircle(const QRectF& r) {
    // Places the circle 1 in from the right edge and centred vertically. In a box 150 wide it
    // spans 105 to 149. The button's painter and its shadow layer share this, so a change here
    // moves both.
    const qreal d = dp(44);
    return QRectF(r.right() - d - dp(1), r.center().y() - d / 2, d, d);
}

// Makes the tappable block with the name over the role and the avatar on the right. Name and role
// are copied into the painter, so a changed profile needs a new button, which `rebuild` makes.
SizedButton* whoAmI(const QString& name, const QString& role, std::function<void()> onTap) {
    auto* button = new SizedButton;
    button->setObjectName(QStringLiteral("launcherWhoAmI"));
    button->setAccessibleName(name);
    button->setProperty("role", role);
    const TextStyle nameStyle = AppText::sans(13).withWeight(800).withLineHeight(1.2);
    const TextStyle roleStyle = AppText::sans(11).withColor(T::muted);
    // `sp::width` measures scaled pixels; dividing by `dp(1)` turns the result back into design
    // units, which the added constants below use.
    const qreal textW = std::max(sp::width(name, nameStyle), sp::width(role, roleStyle)) / dp(1);
    // The width is text, a gap of 10, the circle's 44 and 2 spare. With a text of 60 the hint is
    // 116, the circle starts at 71 and 61 remains for the text, so the wider line fits.
    button->setHint(QSizeF(textW + 10 + 44 + 2, 56));
    button->setTip(QStringLiteral("تبديل الشفت"));
    button->setFocusRadius(14);
    button->setPainter([=](QPainter& p, const QRectF& r, const HoverButton::Look& look) {
        // The shadow is a TileShadow's, beneath the column.
        const QRectF circle = avatarCircle(r);
        QLinearGradient g(circle.topLeft(), circle.bottomRight());
        g.setColorAt(0, Roles::accentMint);
        g.setColorAt(1, T::brand);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(g);
        p.setPen(Qt::NoPen);
        p.drawEllipse(circle);
        const qreal icon = dp(22);
        Ic::paint(p, QRectF(circle.center() - QPointF(icon / 2, icon / 2), QSizeF(icon, icon)),
                  PosIcon::user, T::white);
        const QRectF texts(r.left(), r.top() + dp(8), circle.left() - dp(10) - r.left(),
                           r.height() - dp(16));
        sp::text(p, name, nameStyle.withColor(T::mix(T::ink, T::brand, look.hover)),
                 QRectF(texts.left(), texts.top(), texts.width(), texts.height() / 2 + dp(2)),
                 TextAlign::start, Qt::AlignVCenter);
        sp::text(
            p, role, roleStyle,
            QRectF(texts.left(), texts.center().y() + dp(1), texts.width(), texts.height() / 2),
            TextAlign::start, Qt::AlignVCenter);
    });
    button->setOnTap(std::move(onTap));
    return button;
}

// The rounded square that holds a tile's icon, with the attention badge over
// its top end corner.
class TileIcon : public QWidget {
public:
    // The widget is 8 larger than the square, which is painted 4 in from each side. That border
    // lets the badge at (0, 0) overlap the corner without being clipped: a side of 62 gives a
    // widget of 70 with the square from 4 to 66.
    TileIcon(qreal side, qreal radius, QColor fill, PosIcon icon, qreal iconSize, QColor ink,
             bool attention)
        : m_side(side),
          m_radius(radius),
          m_fill(fill),
          m_icon(icon),
          m_iconSize(iconSize),
          m_ink(ink) {
        setFixedSize(dpSize(side + 8, side + 8));
        if (attention) {
            auto* badge = new AlertBadge(17, this);
            badge->setObjectName(QStringLiteral("launcherTileAttention"));
            badge->setGeometry(0, 0, badge->sizeHint().width(), badge->sizeHint().height());
        }
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const QRectF square(dp(4), dp(4), dp(m_side), dp(m_side));
        paintRoundedBox(p, square, dp(m_radius), m_fill);
        const qreal s = dp(m_iconSize);
        Ic::paint(p, QRectF(square.center() - QPointF(s / 2, s / 2), QSizeF(s, s)), m_icon, m_ink);
    }

private:
    qreal m_side;
    qreal m_radius;
    QColor m_fill;
    PosIcon m_icon;
    qreal m_iconSize;
    QColor m_ink;
};

// A hover button whose look comes from the `paint` function set by its creator; with none set it
// draws nothing. Child widgets laid out on it do not move when `paint` lifts the body.
class Surface : public HoverButton {
public:
    std::function<void(QPainter&, const QRectF&, const Look&)> paint;
    QSize hint;
    QSize sizeHint() const override { return hint.isValid() ? hint : HoverButton::sizeHint(); }

protected:
    void paintButton(QPainter& p, const Look& look) override {
        if (paint) {
            paint(p, QRectF(rect()), look);
        }
    }
};

}  // namespace

// The order here is the grid's order, filled row by row. The sell destination is absent because
// the main tile opens it. The list is built on first use and shared by later calls.
const QList<Destination>& LauncherScreen::tiles() {
    static const QList<Destination> list = {Destination::buy,       Destination::movement,
                                            Destination::materials, Destination::customers,
                                            Destination::lists,     Destination::settings};
    return list;
}

// `rebuild` divides and takes a remainder by this count, so it must be at least 1.
int LauncherScreen::columnsFor(const PosLayout& layout, qreal available) {
    return layout.launcherColumns(available);
}

// Subscribes first and then builds directly, so the page exists when the constructor returns. The
// listeners ignore the values they receive, since `rebuild` reads the current state of every
// source again.
LauncherScreen::LauncherScreen(ProviderContainer& container, QWidget* parent)
    : PosLayoutScope(parent),
      m_container(container),
      m_prefs(new ShellPreferences(container, this)),
      m_attention(new AttentionHolder(container, this)) {
    setObjectName(QStringLiteral("launcherScreen"));
    auto again = [this](const auto&) { scheduleRebuild(); };
    container.listen(pharmacyProvider, this, again);
    container.listen(currentProfileProvider, this, again);
    connect(m_prefs, &StateHolderBase::changed, this, [this] { scheduleRebuild(); });
    connect(m_attention, &StateHolderBase::changed, this, [this] { scheduleRebuild(); });
    connect(this, &PosLayoutScope::changed, this, [this](const PosLayout& layout) {
        // Layout changes that leave the width as it was at the last build do not cause a new tree.
        if (layout.width() != m_builtWidth) {
            scheduleRebuild();
        }
    });
    rebuild();
}

// Merges bursts of changes: while `m_pending` is set, further requests return at once. If the
// profile, the preferences and the attention set change before the event loop runs, the page is
// built once, with all three.
void LauncherScreen::scheduleRebuild() {
    if (m_pending) {
        return;
    }
    m_pending = true;
    // The queued call lets the handler that caused the change return before the tree is replaced.
    // With `this` as the context object, Qt drops the call if the screen is destroyed first.
    QMetaObject::invokeMethod(
        this, [this] { rebuild(); }, Qt::QueuedConnection);
}

void LauncherScreen::rebuild() {
    // Cleared before anything is read, so a change that arrives during the build can queue another
    // one.
    m_pending = false;
    const PosLayout lay = layout();
    // Remembered for the width comparison in the layout listener; without it each layout signal
    // would lead to a rebuild.
    m_builtWidth = lay.width();
    m_compact = lay.launcherIsCompact();
    const bool compact = m_compact;
    ProviderContainer* container = &m_container;

    // A provider without a value falls back to nullopt here. The page is still built, with an
    // empty pharmacy name and dashes for the person, and the listeners rebuild it when values
    // arrive.
    const auto pharmacy = m_container.read(pharmacyProvider).valueOr(std::nullopt);
    const auto profile = m_container.read(currentProfileProvider).valueOr(std::nullopt);
    const QString name =
        profile && !profile->fullName.isEmpty() ? profile->fullName : QStringLiteral("—");
    const QString role = profile ? roleLabelOf(profile->role) : QStringLiteral("—");
    const ShellPreferencesState prefs = m_prefs->state();
    const SellMode mode = prefs.sellMode;
    const auto attention = m_attention->state();
    const bool skip = prefs.homeSkip;
    const auto logo = prefs.logo;

    auto* page = new QScrollArea;
    page->setFocusPolicy(Qt::NoFocus);  // its contents take the focus
    page->setObjectName(QStringLiteral("launcherPage"));
    page->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width, and with the horizontal bar off it only scrolls
    // vertically.
    page->setWidgetResizable(true);
    page->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("launcherContent"));
    content->setAutoFillBackground(true);
    QPalette pal = content->palette();
    pal.setColor(QPalette::Window, T::page);
    content->setPalette(pal);
    auto* outer = new QHBoxLayout(content);
    const QMarginsF pad = lay.launcherPadding();
    outer->setContentsMargins(dpi(pad.left()), dpi(pad.top()), dpi(pad.right()), dpi(pad.bottom()));
    auto* columnBox = new QWidget;
    // The column takes nearly all the width, by stretch 100 against 1 on each side, until it
    // reaches 880. Beyond that the two outer stretches share the rest equally and keep it centred.
    columnBox->setMaximumWidth(dpi(880));
    auto* column = new QVBoxLayout(columnBox);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    outer->addStretch(1);
    outer->addWidget(columnBox, 100);
    outer->addStretch(1);

    // The header.
    auto* header = new QHBoxLayout;
    header->setSpacing(0);
    if (logo) {
        header->addWidget(new Logo(*logo, compact));
        header->addSpacing(dpi(12));
    }
    auto* title = new TextBlock(pharmacy ? pharmacy->name : QString(),
                                AppText::sans(24).withWeight(800).withColor(T::ink));
    title->setObjectName(QStringLiteral("launcherPharmacyName"));
    title->setMaxLines(2);
    header->addWidget(title, 1);
    header->addSpacing(dpi(16));
    auto* bell = new NotificationBell(m_container, BellPlacement::header);
    // Each build makes a new bell, so the member must be pointed at the one in the current tree.
    m_bell = bell;
    header->addWidget(bell);
    header->addSpacing(dpi(12));
    // Handlers that hand the screen to asynchronous work capture this QPointer instead of `this`,
    // since such work can outlast the screen.
    QPointer<LauncherScreen> self(this);
    SizedButton* person = whoAmI(name, role, [self, container, name, role] {
        runUnawaited(askShiftSwitch(self, container, name, role));
    });
    header->addWidget(person);
    column->addLayout(header);
    // Made once the block stands in the column, whose moves it follows.
    new TileShadow(person, content, QStringLiteral("launcherWhoAmIShadow"),
                   [](QPainter& p, const QRectF& box, const HoverButton::Look& look) {
                       const QRectF circle = avatarCircle(box);
                       // The shadow strengthens with the hover tween: halfway, the interpolated
                       // values are 13 and 83. The radius is half the circle's width, so the
                       // shadow is round like the avatar.
                       paintShadows(p, circle, circle.width() / 2,
                                    T::lift(T::brand, sp::lerp(12, 14, look.hover),
                                            int(std::lround(sp::lerp(64, 102, look.hover))), 4));
                   });
    column->addSpacing(dpi(26));

    // The main tile.
    auto* main = new Surface;
    main->setObjectName(QStringLiteral("launcherMainTile"));
    main->setAccessibleName(QStringLiteral("نقطة البيع"));
    main->setFocusRadius(compact ? 15 : 18);
    // The tap only changes the active destination; the tile itself closes nothing.
    main->setOnTap(
        [container] { container->read(activeDestinationProvider).select(Destination::sell); });
    main->paint = [compact](QPainter& p, const QRectF& r, const HoverButton::Look& look) {
        // The shadow is TileShadow's, beneath the column.
        const QRectF body = mainTileBody(r, look);
        QLinearGradient g(body.topLeft(), body.bottomRight());
        g.setColorAt(0, Roles::accentTileTop);
        g.setColorAt(1, Roles::accentTileBottom);
        QPainterPath path;
        path.addRoundedRect(body, dp(compact ? 15 : 18), dp(compact ? 15 : 18));
        p.setRenderHint(QPainter::Antialiasing);
        p.fillPath(path, g);
    };
    // The compact form stacks the mode switch under the title; otherwise the title, the switch and
    // the arrow stand in one row.
    auto* mainRow =
        new QBoxLayout(compact ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight, main);
    const int mp = dpi(compact ? 17 : 20);
    // The extra 2 on top matches the room `mainTileBody` leaves for the lift. With a padding of 20
    // the contents start at 22, which is 20 below the top of the resting body.
    mainRow->setContentsMargins(mp, mp + dpi(2), mp, mp);
    mainRow->setSpacing(dpi(compact ? 14 : 18));
    auto* lead = new QHBoxLayout;
    lead->setSpacing(dpi(18));
    lead->addWidget(
        new TileIcon(62, 18, Roles::onAccentTile(), PosIcon::sell, 30, T::white, false));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(dpi(4));
    auto* mainTitle =
        new TextBlock(QStringLiteral("نقطة البيع"),
                      AppText::sans(compact ? 19 : 22).withWeight(800).withColor(T::white));
    texts->addWidget(mainTitle);
    auto* mainLine = new TextBlock(
        mode == SellMode::simple
            ? QStringLiteral("تفتح بالنمط المبسّط — شاشة واحدة بسهم رجوع")
            : QStringLiteral("تفتح بالنمط الكامل — مع الشريط الجانبي وكل الأدوات"),
        AppText::sans(12.5).withWeight(600).withLineHeight(1.5).withColor(Roles::onAccentText()));
    mainLine->setObjectName(QStringLiteral("launcherMainLine"));
    texts->addWidget(mainLine);
    texts->addStretch(1);
    lead->addLayout(texts, 1);
    mainRow->addLayout(lead, 1);

    // The mode switch.
    auto* modeBox = new QWidget;
    modeBox->setObjectName(QStringLiteral("launcherModeSwitch"));
    auto* modeRow = new QHBoxLayout(modeBox);
    modeRow->setContentsMargins(dpi(4), dpi(4), dpi(4), dpi(4));
    modeRow->setSpacing(dpi(4));
    // One segment for each mode. `current` is fixed at build time, so a tap does not repaint the
    // choice; the new one shows when the preferences holder reports a change and the page is
    // rebuilt.
    for (const SellMode m : {SellMode::simple, SellMode::full}) {
        auto* segment = new SizedButton;
        segment->setObjectName(m == SellMode::simple ? QStringLiteral("modeSegmentSimple")
                                                     : QStringLiteral("modeSegmentFull"));
        const QString text = label(m);
        segment->setAccessibleName(text);
        const bool current = m == mode;
        segment->setProperty("current", current);
        const TextStyle style = AppText::sans(12.5).withWeight(800);
        // The text is measured in scaled pixels and divided back to design units, then given 13 of
        // room on each side and 7 above and below.
        segment->setHint(
            QSizeF(sp::width(text, style) / dp(1) + 26, sp::lineHeight(style) / dp(1) + 14));
        segment->setFocusRadius(9);
        segment->setPainter([=](QPainter& p, const QRectF& r, const HoverButton::Look&) {
            if (current) {
                paintRoundedBox(p, r, dp(9), T::white);
            }
            sp::text(p, text, style.withColor(current ? T::brandDeep : Roles::onAccentText()), r,
                     Qt::AlignCenter);
        });
        segment->setOnTap([self, container, m] {
            saveInBackground(self, shell_preferences::saveSellMode(*container, m));
        });
        // In the stacked form the segments expand with equal stretch to fill the tile's width; in
        // the row form they keep their hinted width.
        if (compact) {
            segment->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        }
        modeRow->addWidget(segment, compact ? 1 : 0);
    }
    auto* modeFrame = new Surface;
    modeFrame->paint = [](QPainter& p, const QRectF& r, const HoverButton::Look&) {
        paintRoundedBox(p, r, dp(12), Roles::onAccentFaint());
    };
    auto* modeFrameRow = new QHBoxLayout(modeFrame);
    modeFrameRow->setContentsMargins(0, 0, 0, 0);
    modeFrameRow->addWidget(modeBox);
    // This surface is only a background with no tap action, so it is kept out of the focus chain
    // and the segments inside it take focus themselves.
    modeFrame->setFocusPolicy(Qt::NoFocus);
    // An empty alignment lets the switch fill the width when stacked; in the row it keeps its own
    // height and is centred.
    mainRow->addWidget(modeFrame, 0, compact ? Qt::Alignment() : Qt::AlignVCenter);
    if (!compact) {
        mainRow->addWidget(
            new TileIcon(40, 12, Roles::onAccentTile(), PosIcon::chevL, 20, T::white, false), 0,
            Qt::AlignVCenter);
    }
    column->addWidget(main);
    // Created after the tile is in the column, because the filters are installed along the parent
    // chain that exists at that moment. The corner radius must match the tile painter's, or the
    // shadow's edge would show at the corners.
    new TileShadow(main, content, QStringLiteral("launcherMainShadow"),
                   [compact](QPainter& p, const QRectF& box, const HoverButton::Look& look) {
                       const qreal t = look.hover;
                       paintShadows(
                           p, mainTileBody(box, look), dp(compact ? 15 : 18),
                           T::lift(T::brand, sp::lerp(30, 34, t),
                                   int(std::lround(sp::lerp(71, 87, t))), sp::lerp(14, 18, t)));
                   });
    // The grid's tiles keep 2 of room above their bodies for the lift.
    column->addSpacing(dpi(compact ? 10 : 14) - dpi(2));

    // The grid of six tiles.
    auto* grid = new QGridLayout;
    const int gap = dpi(compact ? 10 : 14);
    grid->setSpacing(gap);
    // Works in design units and applies the same cap of 880 as the column, so the column count
    // suits the width the grid can really get. With 24 of padding on each side, a layout 700 wide
    // gives 652 and one 1200 wide gives 880.
    const qreal available = std::min<qreal>(880, lay.width() - pad.left() - pad.right());
    const int columns = columnsFor(lay, available);
    int index = 0;
    for (const Destination d : tiles()) {
        auto* tile = new Surface;
        tile->setObjectName(QStringLiteral("launcherTile-") + destinations::name(d));
        tile->setAccessibleName(destinations::info(d).pageTitle);
        tile->setFocusRadius(compact ? 15 : 18);
        tile->setOnTap([container, d] { container->read(activeDestinationProvider).select(d); });
        tile->paint = [compact](QPainter& p, const QRectF& r, const HoverButton::Look& look) {
            const qreal lift = sp::rise(look, dp(2));
            const QRectF body = r.adjusted(0, dp(2), 0, 0).translated(0, -lift);
            // The resting tile has no shadow. The alphas scale with hover, so halfway the 15 and
            // 10 become 8 and 5. The body is computed as in `mainTileBody`, and the shadow is
            // painted by the tile itself, without a separate layer.
            if (look.hover > 0) {
                const auto alpha = [&look](int a) { return int(std::lround(a * look.hover)); };
                paintShadows(
                    p, body, dp(compact ? 15 : 18),
                    {BoxShadow{T::withAlpha(T::shadowBase, alpha(0x0F)), QPointF(0, 4), 14, 0},
                     BoxShadow{T::withAlpha(T::shadowBase, alpha(0x0A)), QPointF(0, 1), 2, 0}});
            }
            paintRoundedBox(p, body, dp(compact ? 15 : 18), T::white,
                            T::mix(T::line, T::brand, look.hover), dp(1));
        };
        auto* tileColumn = new QVBoxLayout(tile);
        const int tp = dpi(compact ? 15 : 20);
        tileColumn->setContentsMargins(tp, tp, tp, tp);
        tileColumn->setSpacing(dpi(compact ? 9 : 12));
        tileColumn->addWidget(new TileIcon(compact ? 44 : 52, compact ? 13 : 15, T::hoverTint,
                                           destinationIcon(d), 24, T::brand, attention.contains(d)),
                              0, Qt::AlignHCenter);
        auto* tileTitle =
            new TextBlock(destinations::info(d).pageTitle,
                          AppText::sans(compact ? 14.5 : 16.5).withWeight(800).withColor(T::ink));
        tileTitle->setAlign(TextBlock::Align::center);
        tileTitle->setMaxLines(2);
        tileColumn->addWidget(tileTitle);
        tile->setProperty("attention", attention.contains(d));
        // Fills row by row: with 3 columns the tile at index 4 goes to row 1, column 1, both
        // counted from 0.
        grid->addWidget(tile, index / columns, index % columns);
        ++index;
    }
    // Equal stretch makes the columns share the width evenly, whatever the length of the titles in
    // them.
    for (int c = 0; c < columns; ++c) {
        grid->setColumnStretch(c, 1);
    }
    column->addLayout(grid);
    // The card is optional: with no factory set, the column goes straight on to the skip row.
    if (const HealthCardFactory healthCard = stockHealthCardFactory())
        column->addWidget(healthCard(m_container, true));
    column->addSpacing(dpi(20));

    // The skip row.
    auto* skipRow = new Surface;
    skipRow->setObjectName(QStringLiteral("launcherSkipRow"));
    skipRow->setProperty("checked", skip);
    skipRow->setAccessibleName(QStringLiteral("افتح شاشة البيع مباشرة عند التشغيل"));
    skipRow->setFocusRadius(14);
    // The handler saves the opposite of the value this page was built with. The check mark and the
    // note keep that built value until a rebuild.
    skipRow->setOnTap([self, container, skip] {
        saveInBackground(self, shell_preferences::saveHomeSkip(*container, !skip));
    });
    skipRow->paint = [skip](QPainter& p, const QRectF& r, const HoverButton::Look& look) {
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // The half-pixel inset keeps the outline, which is centred on the path, from being cut off
        // at the widget's edge.
        path.addRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), dp(14), dp(14));
        p.fillPath(path, T::white);
        QPen pen(T::mix(T::line, T::brand, look.hover), dp(1));
        // Qt counts dash lengths in pen widths, so the pattern is 4 widths drawn and 3 left open
        // at any scale.
        pen.setDashPattern({4, 3});
        p.setPen(pen);
        p.drawPath(path);
        // The check box is 20 wide and 16 in from the right; in a row 300 wide it spans 264 to
        // 284.
        const QRectF box(r.right() - dp(16) - dp(20), r.center().y() - dp(10), dp(20), dp(20));
        paintRoundedBox(p, box, dp(6), skip ? Roles::accentFill.base : T::white,
                        skip ? Roles::accentFill.base : T::line, dp(1.5));
        if (skip) {
            const qreal s = dp(13);
            Ic::paint(p, QRectF(box.center() - QPointF(s / 2, s / 2), QSizeF(s, s)), PosIcon::check,
                      T::white);
        }
    };
    auto* skipLayout = new QHBoxLayout(skipRow);
    // The check box stands at the start (the right).
    skipLayout->setContentsMargins(dpi(16), dpi(13), dpi(16) + dpi(20) + dpi(10), dpi(13));
    skipLayout->setSpacing(dpi(10));
    auto* skipText = new TextBlock(QStringLiteral("افتح شاشة البيع مباشرة عند التشغيل"),
                                   AppText::sans(12.5).withWeight(700).withColor(T::ink2));
    skipText->setMaxLines(2);
    skipLayout->addWidget(skipText, 1);
    auto* skipNote = new TextBlock(skip ? QStringLiteral("الرئيسية تبقى متاحة من سهم الرجوع")
                                        : QStringLiteral("الرئيسية هي شاشة البداية"),
                                   AppText::sans(11.5).withWeight(600).withColor(T::muted));
    skipNote->setObjectName(QStringLiteral("launcherSkipNote"));
    skipNote->setMaxLines(2);
    skipNote->setAlign(TextBlock::Align::end);
    skipLayout->addWidget(skipNote, 1);
    column->addWidget(skipRow);
    // Takes up spare height on a tall window so that the rows above stay together at the top.
    column->addStretch(1);

    // The content is handed over only now because QScrollArea needs the widget's layout to be set
    // before `setWidget`. `setChild` comes last, so the screen receives a finished page.
    page->setWidget(content);
    setChild(page);
}

}  // namespace velora
