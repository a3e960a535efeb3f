/*
 * Builds a page of destination tiles: groupsFor filters the destinations by permission, and
 * ListsPage::rebuild turns each remaining group into a Section with a GroupTitle and a Grid of
 * tiles. A tap on a tile selects its destination through activeDestinationProvider. Changes of
 * profile, permissions or attention, and a resize across the compact limit, go through
 * scheduleRebuild, which replaces the whole body instead of patching it. The scroll offset sits in
 * a file-wide variable, so it outlasts both the body and the page. Positions are worked out from
 * the right edge, in display units scaled by dp and dpi.
 */
#include "features/lists/presentation/lists_page.h"

#include "core/providers/provider_container.h"
#include "core/session/permission_providers.h"
#include "core/session/session_providers.h"
#include "features/navigation/application/attention.h"
#include "features/navigation/application/navigation_providers.h"
#include "features/navigation/presentation/destination_icon.h"
#include "kit/controls/alert_badge.h"
#include "kit/controls/hover_button.h"
#include "kit/icon/ic.h"
#include "kit/page/page_body.h"
#include "kit/page/page_fab.h"
#include "kit/page/page_hero.h"
#include "kit/text/shaped_text.h"
#include "kit/text/text_align.h"
#include "kit/theme/colour_roles.h"
#include "kit/theme/display_scale.h"
#include "kit/theme/shadow_painter.h"

#include <QHBoxLayout>
#include <QMetaObject>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QtMath>

namespace velora {

namespace lists_hub {

namespace {
// These labels are compared as exact text with each destination's group and again in hueOf, so a
// label has to change in all those places together.
const QStringList& order() {
    static const QStringList groups = {
        QStringLiteral("المخزون"),  QStringLiteral("المشتريات"),      QStringLiteral("الحسابات"),
        QStringLiteral("التقارير"), QStringLiteral("الجلسة والأمان"), QStringLiteral("الإعدادات")};
    return groups;
}
}  // namespace

// Starts with one empty group per label, so an index into order() is also the index into groups.
// Within a group the tiles keep the order of destinations::all().
QList<Group> groupsFor(const std::function<bool(Permission)>& can) {
    QList<Group> groups;
    for (const QString& label : order()) {
        groups.append(Group{label, {}});
    }
    for (const Destination d : destinations::all()) {
        if (d == Destination::sell || d == Destination::buy || d == Destination::lists ||
            d == Destination::permissions) {
            continue;
        }
        const auto permission = destinations::requiredPermission(d);
        // A destination that requires no permission is kept without asking can.
        if (permission && !can(*permission)) {
            continue;
        }
        const int at = order().indexOf(destinations::info(d).group);
        // indexOf gives -1 for a group that order() does not name, and such a destination gets no
        // tile.
        if (at >= 0) {
            groups[at].destinations.append(d);
        }
    }
    // Empty groups are dropped only after the filing is done, because dropping them earlier would
    // shift the indices used above.
    QList<Group> shown;
    for (const Group& g : groups) {
        if (!g.destinations.isEmpty()) {
            shown.append(g);
        }
    }
    return shown;
}

qreal hueOf(const QString& group) {
    if (group == QStringLiteral("الحسابات")) {
        return 150;
    }
    if (group == QStringLiteral("التقارير")) {
        return 260;
    }
    if (group == QStringLiteral("الجلسة والأمان")) {
        return 55;
    }
    if (group == QStringLiteral("الإعدادات")) {
        return 230;
    }
    // Stock and purchases share this hue, as does any label not matched above.
    return 190;
}

QColor oklch(qreal L, qreal C, qreal hueDegrees) {
    const qreal h = qDegreesToRadians(hueDegrees);
    const qreal a = C * std::cos(h);
    const qreal b = C * std::sin(h);
    const qreal l_ = L + 0.3963377774 * a + 0.2158037573 * b;
    const qreal m_ = L - 0.1055613458 * a - 0.0638541728 * b;
    const qreal s_ = L - 0.0894841775 * a - 1.2914855480 * b;
    const qreal l = l_ * l_ * l_;
    const qreal m = m_ * m_ * m_;
    const qreal s = s_ * s_ * s_;
    const qreal rgb[3] = {4.0767416621 * l - 3.3077115913 * m + 0.2309699292 * s,
                          -1.2684380046 * l + 2.6097574011 * m - 0.3413193965 * s,
                          -0.0041960863 * l - 0.7034186147 * m + 1.7076147010 * s};
    int out[3];
    for (int i = 0; i < 3; ++i) {
        // A colour outside the sRGB gamut yields channels below 0 or above 1; they are cut to the
        // limits before encoding.
        const qreal v = std::clamp<qreal>(rgb[i], 0, 1);
        const qreal e = v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
        out[i] = std::clamp(int(std::lround(e * 255)), 0, 255);
    }
    return QColor(out[0], out[1], out[2]);
}

GridShape gridShape(qreal available, bool compact) {
    const qreal least = compact ? 300 : 238;
    // Adding one gap to the width pays for the gap the last column does not have. At 988 units,
    // not compact, 1000 / 250 gives 4 columns of (988 - 36) / 4 = 238. A width below the least
    // tile width still gives one column, as narrow as the space.
    const int columns = std::clamp(int(std::floor((available + 12) / (least + 12))), 1, 8);
    return {columns, (available - (columns - 1) * 12) / columns};
}

}  // namespace lists_hub

namespace {

// The scroll bar's value as last remembered, in the bar's own pixels and not in display units.
int g_offset = 0;

// One tappable card: icon well on the right, title in the middle, chevron on the left. Its hue,
// dimming and attention mark are fixed at construction, so a change in any of them needs a new
// tile.
class ListsPageTile : public HoverButton {
public:
    ListsPageTile(Destination d, qreal hue, bool muted, bool attention, std::function<void()> onTap)
        : m_destination(d), m_hue(hue), m_muted(muted) {
        setObjectName(QStringLiteral("listsTile-") + destinations::name(d));
        setAccessibleName(destinations::info(d).pageTitle);
        setProperty("muted", muted);
        setFocusRadius(16);
        setOnTap(std::move(onTap));
        if (attention) {
            m_badge = new AlertBadge(17, this);
            m_badge->setObjectName(QStringLiteral("listsTileAttention"));
        }
    }
    bool hasAttention() const { return m_badge != nullptr; }
    static TextStyle titleStyle() { return AppText::sans(14).withWeight(700).withColor(T::ink); }

protected:
    void resizeEvent(QResizeEvent* event) override {
        HoverButton::resizeEvent(event);
        if (m_badge) {
            // Over the icon well's top end corner (the well stands at the start).
            const QSize s = m_badge->sizeHint();
            const qreal wellLeft = width() - dp(15) - dp(42);
            m_badge->setGeometry(int(wellLeft - dp(4)),
                                 int(dp(14) - dp(4) - s.height() / 2 + dp(4)), s.width(),
                                 s.height());
        }
    }
    void paintButton(QPainter& p, const Look& look) override {
        // Full hover lifts the card by 2 units and a full press sets it back down. The card's top
        // starts 2 units below the widget's edge, so the lifted card is not clipped.
        const qreal rise = dp(2) * look.hover * (1 - look.press);
        QRectF r = QRectF(rect()).adjusted(0, dp(2), 0, 0).translated(0, -rise);
        // The opacity covers everything painted below, but not the attention badge, which is a
        // child widget and paints itself.
        if (m_muted) {
            p.setOpacity(0.62);
        }
        if (look.hover > 0) {
            // The shadow fades in with the hover: at half hover an alpha of 15 becomes 7.5,
            // rounded to 8.
            const auto alpha = [&look](int a) { return int(std::lround(a * look.hover)); };
            paintShadows(
                p, r, dp(16),
                {BoxShadow{T::withAlpha(T::shadowBase, alpha(0x0F)), QPointF(0, 4), 14, 0},
                 BoxShadow{T::withAlpha(T::shadowBase, alpha(0x0A)), QPointF(0, 1), 2, 0}});
        }
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), dp(16), dp(16));
        p.fillPath(path, T::white);
        p.setPen(QPen(T::mix(T::line, T::brand, look.hover), dp(1)));
        p.drawPath(path);
        const QRectF well(r.right() - dp(15) - dp(42), r.center().y() - dp(21), dp(42), dp(42));
        QPainterPath wellPath;
        wellPath.addRoundedRect(well, dp(12), dp(12));
        p.fillPath(wellPath, m_muted ? T::soft : lists_hub::oklch(0.95, 0.035, m_hue));
        const qreal icon = dp(20);
        Ic::paint(p, QRectF(well.center() - QPointF(icon / 2, icon / 2), QSizeF(icon, icon)),
                  destinationIcon(m_destination),
                  m_muted ? T::muted : lists_hub::oklch(0.5, 0.11, m_hue));
        const qreal chev = dp(17);
        const QRectF chevBox(r.left() + dp(15), r.center().y() - chev / 2, chev, chev);
        Ic::paint(p, chevBox, PosIcon::chevL, T::mix(T::muted, T::brand, look.hover));
        // The title takes what the chevron and the well leave, with gaps of 8 and 12 units. In a
        // tile 238 units wide that is 238 - 40 - 69 = 129.
        const QRectF textBox(chevBox.right() + dp(8), r.top() + dp(12),
                             well.left() - dp(12) - chevBox.right() - dp(8), r.height() - dp(24));
        ShapedTextOptions options;
        options.width = textBox.width();
        options.maxLines = 3;
        drawAligned(
            ShapedText::shape(destinations::info(m_destination).pageTitle, titleStyle(), options),
            p, textBox, TextAlign::start, Qt::AlignVCenter);
    }

private:
    Destination m_destination;
    qreal m_hue;
    bool m_muted;
    AlertBadge* m_badge = nullptr;
};

// Tiles of one group flowing in rows, 12 apart, each exactly the tile width.
class Grid : public QWidget {
public:
    Grid(QList<ListsPageTile*> tiles, bool compact)
        : m_tiles(std::move(tiles)), m_compact(compact) {
        setObjectName(QStringLiteral("listsGrid"));
        // The tiles arrive without a parent; reparenting them here makes the grid their owner.
        for (ListsPageTile* t : m_tiles) {
            t->setParent(this);
        }
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    }
    bool hasHeightForWidth() const override { return true; }
    // Must use the same gridShape as resizeEvent, or the reserved height would not match the rows
    // placed. Five tiles in four columns round up to (5 + 3) / 4 = 2 rows, so 2 * 70 + 12 = 152
    // units.
    int heightForWidth(int w) const override {
        const auto shape = lists_hub::gridShape(w / dp(1), m_compact);
        const int rows = (int(m_tiles.size()) + shape.columns - 1) / shape.columns;
        return rows * dpi(70) + std::max(0, rows - 1) * dpi(12);
    }
    QSize sizeHint() const override { return QSize(dpi(600), heightForWidth(dpi(600))); }
    lists_hub::GridShape shape() const { return lists_hub::gridShape(width() / dp(1), m_compact); }

protected:
    void resizeEvent(QResizeEvent*) override {
        const auto s = shape();
        for (int i = 0; i < m_tiles.size(); ++i) {
            const int row = i / s.columns;
            const int col = i % s.columns;
            // Reading order runs from the right.
            const qreal x = width() - (col + 1) * dp(s.tileWidth) - col * dp(12);
            // At scale 1 and a width of 988 with four columns, column 0 starts at 750, column 1 at
            // 500 and column 3 at 0.
            m_tiles[i]->setGeometry(int(std::lround(x)), row * (dpi(70) + dpi(12)),
                                    int(std::lround(dp(s.tileWidth))), dpi(70));
        }
    }

private:
    QList<ListsPageTile*> m_tiles;
    bool m_compact;
};

// A heading painted by hand: coloured square, label, then the number of tiles in a pill. The fixed
// height includes 12 units of empty space below the text.
class GroupTitle : public QWidget {
public:
    GroupTitle(QString label, int count, qreal hue)
        : m_label(std::move(label)), m_count(count), m_hue(hue) {
        setObjectName(QStringLiteral("listsGroupTitle"));
        setAccessibleName(m_label);
        setFixedHeight(int(std::ceil(ShapedText::lineHeight(style()))) + dpi(12));
    }
    static TextStyle style() { return AppText::sans(15).withWeight(800).withColor(T::ink); }
    QString label() const { return m_label; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal h = height() - dp(12);
        // x is the right edge of the free space and moves left past each part, so the pill's place
        // depends on the measured width of the label.
        qreal x = width();
        QPainterPath square;
        square.addRoundedRect(QRectF(x - dp(8), h / 2 - dp(4), dp(8), dp(8)), dp(3), dp(3));
        p.fillPath(square, lists_hub::oklch(0.62, 0.12, m_hue));
        x -= dp(16);
        const ShapedText title = ShapedText::shape(m_label, style());
        drawAligned(title, p, QRectF(x - title.width(), 0, title.width(), h), TextAlign::start,
                    Qt::AlignVCenter);
        x -= title.width() + dp(8);
        const TextStyle pill = AppText::sans(11.5).withWeight(700).withColor(T::muted);
        const ShapedText count = ShapedText::shape(QString::number(m_count), pill);
        const QRectF pillBox(x - count.width() - dp(16), h / 2 - count.height() / 2 - dp(1),
                             count.width() + dp(16), count.height() + dp(2));
        QPainterPath pillPath;
        pillPath.addRoundedRect(pillBox, pillBox.height() / 2, pillBox.height() / 2);
        p.fillPath(pillPath, T::page);
        count.draw(p, pillBox.adjusted(dp(8), dp(1), -dp(8), -dp(1)), Qt::AlignCenter);
    }

private:
    QString m_label;
    int m_count;
    qreal m_hue;
};

// Vertical container for one group. Every section but the first has a rule along its top edge and
// a top margin that keeps the content clear of it.
class Section : public QWidget {
public:
    Section(bool first, bool compact) : m_first(first) {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, first ? 0 : dpi(compact ? 20 : 24), 0,
                                   dpi(compact ? 26 : 34));
        column->setSpacing(0);
    }
    // The cast holds because the constructor installs a QVBoxLayout; replacing it with another
    // layout type would break this.
    QVBoxLayout* column() const { return static_cast<QVBoxLayout*>(layout()); }

protected:
    void paintEvent(QPaintEvent*) override {
        if (!m_first) {
            QPainter p(this);
            p.fillRect(QRectF(0, 0, width(), dp(1)), T::line);
        }
    }

private:
    bool m_first;
};

}  // namespace

// The layout and the attention holder must exist before rebuild, which adds the body to the one
// and reads the other. The first build runs directly, so the page has its content when the
// constructor returns.
ListsPage::ListsPage(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), m_container(container), m_attention(new AttentionHolder(container, this)) {
    setObjectName(QStringLiteral("listsPage"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto again = [this](const auto&) { scheduleRebuild(); };
    container.listen(currentProfileProvider, this, again);
    container.listen(grantedPermissionsProvider, this, again);
    connect(m_attention, &StateHolderBase::changed, this, [this] { scheduleRebuild(); });
    rebuild();
}

QScrollArea* ListsPage::scrollArea() const {
    // The cast relies on rebuild being the only place that assigns m_body, always with a PageBody.
    auto* body = static_cast<PageBody*>(m_body);
    return body ? body->scrollArea() : nullptr;
}

int ListsPage::rememberedOffset() {
    return g_offset;
}

void ListsPage::resetRememberedOffset() {
    g_offset = 0;
}

// Several changes before the event loop runs again lead to one rebuild. Queuing it also means the
// old tiles are not replaced while one of their own handlers is still running.
void ListsPage::scheduleRebuild() {
    if (m_pending) {
        return;
    }
    m_pending = true;
    QMetaObject::invokeMethod(
        this, [this] { rebuild(); }, Qt::QueuedConnection);
}

void ListsPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A width of exactly 900 units counts as compact. Only crossing that limit needs a rebuild,
    // because margins and least tile width are chosen at construction; within one mode the grids
    // reflow by themselves. Built at 1000, a resize to 950 changes nothing here, while one to 900
    // schedules a rebuild.
    const bool compact = width() / dp(1) <= 900;
    const bool wasCompact = m_builtWidth >= 0 && m_builtWidth <= 900;
    if (m_builtWidth >= 0 && compact != wasCompact) {
        scheduleRebuild();
    }
}

void ListsPage::rebuild() {
    // Cleared before the work starts, so a change arriving during the build can schedule another
    // one.
    m_pending = false;
    // Taken before the new body exists, whose scroll bar starts at the top.
    const int keep = g_offset;
    if (m_body) {
        // deleteLater leaves the old body alive until the event loop gets to it; hiding it first
        // takes it off the screen and out of the layout's space.
        m_body->hide();
        m_body->deleteLater();
    }
    const PosLayout layout = PosLayout::resolve(this);
    const bool compact = layout.width() <= 900;
    m_builtWidth = layout.width();
    auto* body = new PageBody;
    m_body = body;
    body->addSection(new PageHero(QStringLiteral("القوائم"), PosIcon::menu));
    const auto profile = m_container.read(currentProfileProvider).valueOr(std::nullopt);
    // Without a profile value the person is treated as not the owner, so the day close is dimmed
    // until a profile arrives and triggers a rebuild.
    const bool owner = profile && profile->role == QLatin1String("owner");
    const auto attention = m_attention->state();
    ProviderContainer* container = &m_container;
    const auto groups =
        lists_hub::groupsFor([container](Permission p) { return container->read(canProvider(p)); });
    for (int g = 0; g < groups.size(); ++g) {
        const auto& group = groups[g];
        const qreal hue = lists_hub::hueOf(group.label);
        auto* section = new Section(g == 0, compact);
        section->setObjectName(QStringLiteral("listsGroup"));
        section->setProperty("group", group.label);
        section->column()->addWidget(
            new GroupTitle(group.label, int(group.destinations.size()), hue));
        QList<ListsPageTile*> tiles;
        for (const Destination d : group.destinations) {
            const bool muted = d == Destination::endOfDay && !owner;
            // The handler captures the container and not the page; the container therefore has to
            // outlive the tiles.
            tiles.append(new ListsPageTile(d, hue, muted, attention.contains(d), [container, d] {
                container->read(activeDestinationProvider).select(d);
            }));
        }
        section->column()->addWidget(new Grid(tiles, compact));
        body->addSection(section);
    }
    static_cast<QVBoxLayout*>(QWidget::layout())->addWidget(body);
    // Both handlers below share one flag, held by a shared pointer because they outlive this call.
    // With nothing to restore it starts true and scrolling is remembered at once.
    QScrollBar* bar = body->scrollArea()->verticalScrollBar();
    // The page reopens at the remembered offset once its content is tall
    // enough; until then the bar's own changes are not remembered.
    auto restored = std::make_shared<bool>(keep == 0);
    connect(bar, &QScrollBar::rangeChanged, this, [bar, keep, restored](int, int maximum) {
        if (!*restored && maximum >= keep) {
            *restored = true;
            // The flag is already set here, so the change this causes passes the check in the
            // other handler and stores the same offset again.
            bar->setValue(keep);
        }
    });
    connect(bar, &QScrollBar::valueChanged, this, [restored](int value) {
        if (*restored) {
            g_offset = value;
        }
    });
}

}  // namespace velora
