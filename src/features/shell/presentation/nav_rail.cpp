/*
 * Turns one bundle of values into the shell's navigation, as a column on wide layouts or a phone
 * bar on narrow ones. setValues compares the new bundle with the stored one and then either
 * rebuilds the body, hands the values to the standing phone bar, or refreshes the flags of the
 * standing items. A column rebuild ends in the same flag refresh, which also queues the scroll to
 * the active item. The item list is shared with the widget that paints the active mark, so the
 * list and that widget are renewed together in rebuild.
 */
#include "features/shell/presentation/nav_rail.h"

#include "core/utils/async.h"
#include "features/shell/presentation/notification_bell.h"
#include "features/shell/presentation/phone_bar.h"
#include "features/shell/presentation/rail_editor.h"
#include "features/shell/presentation/rail_parts.h"
#include "features/shell/presentation/shell_paint_p.h"
#include "kit/theme/colour_roles.h"
#include "kit/theme/rounded_box.h"

#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include <QVBoxLayout>
#include <algorithm>

namespace velora {

namespace {

// The scrolling column of items; it draws the orange mark beside the active
// item, outside the item's own bounds: 10 beyond its right edge, but never
// past the column's own edge (the tablet's rail leaves 7 beside its items).
class ItemColumn : public QWidget {
public:
    // Points at the rail's own list and is not owned; it is set right after construction, and
    // paintEvent draws nothing while it is null.
    QList<RailItem*>* items = nullptr;

    // QRect::right() is left + width - 1. At a scale of 1, an item 56 wide at x 7 in a column of
    // 70 has right 62, so 62 + 10 - 1.5 = 70.5 is cut to 70 - 3 = 67. In a column of 90 an item 60
    // wide at x 10 has right 69, and the mark stands at 77.5.
    static QRectF markOf(const QRect& item, qreal columnWidth) {
        const qreal x = std::min(item.right() + dp(10) - dp(3) / 2, columnWidth - dp(3));
        return {x, item.center().y() - dp(12), dp(3), dp(24)};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (!items) {
            return;
        }
        QPainter p(this);
        for (RailItem* item : *items) {
            if (item->flags().active) {
                paintRoundedBox(p, markOf(item->geometry(), width()), dp(2), T::orange);
            }
        }
    }
};

}  // namespace

NavRail::NavRail(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), m_container(container) {
    setObjectName(QStringLiteral("navRail"));
}

// On a phone the bar decides both sides. For the column only the width is set here, and the height
// comes from the layout inside.
QSize NavRail::sizeHint() const {
    if (m_values.layout.isPhone()) {
        return m_phoneBar ? m_phoneBar->sizeHint() : QWidget::sizeHint();
    }
    return QSize(dpi(m_values.layout.railWidth()), QWidget::sizeHint().height());
}

void NavRail::setValues(NavRailValues values) {
    // The phone bar takes new lists itself (it keeps its working list while
    // arranging); the column is rebuilt for them.
    const bool phone = values.layout.isPhone() && m_phoneBar;
    // These are the changes the standing widgets cannot take, so they need a rebuild; a new active
    // destination or attention set does not. Two std::function objects cannot be compared, so for
    // onSaveKeys only its presence counts.
    const bool shape =
        !m_built || values.layout != m_values.layout ||
        (!phone && values.railKeys != m_values.railKeys) || values.userName != m_values.userName ||
        values.roleLabel != m_values.roleLabel || values.pharmacyLabel != m_values.pharmacyLabel ||
        static_cast<bool>(values.onSaveKeys) != static_cast<bool>(m_values.onSaveKeys);
    // This stands after the comparison, which needs the old values, and before rebuild and
    // updateFlags, which read the new ones.
    m_values = std::move(values);
    if (shape) {
        rebuild();
    } else if (m_phoneBar) {
        m_phoneBar->setValues(m_values.railKeys, m_values.active, m_values.attention,
                              m_values.layout, m_values.onSelect, m_values.onSaveKeys);
    } else {
        updateFlags();
    }
}

// Returns null when the destination is not in the list. While the phone bar stands, m_items is
// empty and the bar is asked instead.
RailItem* NavRail::item(Destination destination) const {
    if (m_phoneBar) {
        return m_phoneBar->item(destination);
    }
    for (RailItem* item : m_items) {
        if (item->destination() == destination) {
            return item;
        }
    }
    return nullptr;
}

QList<RailItem*> NavRail::items() const {
    return m_phoneBar ? m_phoneBar->items() : m_items;
}

// Works on the standing items without making new ones. Settings sits in the foot and not in
// m_items, so its button is compared separately.
void NavRail::updateFlags() {
    for (RailItem* item : m_items) {
        RailItem::Flags flags;
        flags.active = item->destination() == m_values.active;
        flags.attention = m_values.attention.contains(item->destination());
        item->setFlags(flags);
    }
    if (m_settings) {
        m_settings->setActive(m_values.active == Destination::settings);
    }
    // The mark is painted by the column behind the items, so a changed flag on an item must also
    // repaint that column.
    if (m_scroll && m_scroll->widget()) {
        m_scroll->widget()->update();
    }
    // After the layout has placed the items.
    QTimer::singleShot(0, this, [this] { revealActive(); });
}

// Scrolls to the first item that is both active and visible, keeping one rail gap free above or
// below it. When the active destination is not in the list, the scroll position stays as it is.
void NavRail::revealActive() {
    if (!m_scroll || !m_scroll->widget()) {
        return;
    }
    for (RailItem* item : m_items) {
        if (item->flags().active && item->isVisible()) {
            m_scroll->ensureWidgetVisible(item, 0, dpi(m_values.layout.railGap()));
            return;
        }
    }
}

// A lower rail can push the active item out of view. The scroll waits for the next turn of the
// event loop, when the inner layouts have taken the new size.
void NavRail::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    QTimer::singleShot(0, this, [this] { revealActive(); });
}

void NavRail::rebuild() {
    m_built = true;
    if (m_body) {
        // hide() frees the old body's place in the layout at once and stops it painting from
        // m_items, which is refilled below. deleteLater() lets a handler still running in one of
        // its children finish first.
        m_body->hide();
        m_body->deleteLater();
        m_body = nullptr;
    }
    // The outer layout is made once and kept; later rebuilds only change the body inside it.
    if (!layout()) {
        auto* own = new QVBoxLayout(this);
        own->setContentsMargins(0, 0, 0, 0);
    }
    // These are plain pointers into the old body, so they are dropped before anything new is
    // built.
    m_items.clear();
    m_scroll = nullptr;
    m_phoneBar = nullptr;
    const PosLayout& lay = m_values.layout;
    QPointer<NavRail> self(this);

    if (lay.isPhone()) {
        auto* bar = new PhoneBar(m_container);
        bar->setValues(m_values.railKeys, m_values.active, m_values.attention, lay,
                       m_values.onSelect, m_values.onSaveKeys);
        m_phoneBar = bar;
        m_body = bar;
        // An earlier column may have left a fixed width, which sets both minimum and maximum; both
        // are released so the bar can span the shell.
        setMinimumWidth(0);
        setMaximumWidth(QWIDGETSIZE_MAX);
        layout()->addWidget(bar);
        updateGeometry();
        return;
    }

    setFixedWidth(dpi(lay.railWidth()));
    m_body = new QWidget;
    auto* column = new QVBoxLayout(m_body);
    const QMarginsF pad = lay.railPadding();
    // The sides' padding is left to the centred parts, so the mark beside the
    // active item can stand outside it; one pixel at the right for the line.
    column->setContentsMargins(0, dpi(pad.top()), 1, dpi(pad.bottom()));
    column->setSpacing(0);
    const qreal gap = lay.railGap();

    if (!lay.hideRailUser()) {
        // The handler holds its own copy of the callback, not a reference into m_values, which
        // setValues replaces. It is tested because calling an empty std::function throws.
        auto onShift = m_values.onShiftSwitch;
        m_user = new RailUser(m_values.userName, m_values.roleLabel, m_values.pharmacyLabel, lay,
                              [onShift] {
                                  if (onShift) {
                                      onShift();
                                  }
                              });
        column->addWidget(m_user, 0, Qt::AlignHCenter);
        column->addSpacing(dpi(lay.compactRail() ? 10 : 18));
    } else {
        m_user = nullptr;
    }

    m_scroll = new QScrollArea;
    m_scroll->setFocusPolicy(Qt::NoFocus);  // its contents take the focus
    m_scroll->setObjectName(QStringLiteral("railItems"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Hiding the bars does not stop scrolling, so the wheel and revealActive still move the items.
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    {
        QPalette white = m_scroll->palette();
        white.setColor(QPalette::Window, T::white);
        white.setColor(QPalette::Base, T::white);
        m_scroll->setPalette(white);
        m_scroll->viewport()->setPalette(white);
    }
    auto* content = new ItemColumn;
    content->items = &m_items;
    content->setAutoFillBackground(false);
    auto* itemColumn = new QVBoxLayout(content);
    itemColumn->setContentsMargins(0, 0, 0, 0);
    itemColumn->setSpacing(dpi(gap));
    for (const Destination d : m_values.railKeys) {
        auto onSelect = m_values.onSelect;
        auto* item = new RailItem(d, lay, [onSelect, d] {
            if (onSelect) {
                onSelect(d);
            }
        });
        m_items.append(item);
        itemColumn->addWidget(item, 0, Qt::AlignHCenter);
    }
    itemColumn->addStretch(1);
    m_scroll->setWidget(content);
    // setWidget fills the content with the page grey; the rail's white shows.
    content->setAutoFillBackground(false);
    // The only part with a stretch factor: it takes all spare height and so keeps the foot at the
    // bottom.
    column->addWidget(m_scroll, 1);

    auto addFoot = [&](QWidget* w) {
        column->addSpacing(dpi(gap));
        column->addWidget(w, 0, Qt::AlignHCenter);
    };
    ProviderContainer* container = &m_container;
    m_edit = new RailEditButton(lay.isTablet(), [self, container] {
        if (self) {
            showRailCustomizeModal(self, container);
        }
    });
    addFoot(m_edit);
    auto onHome = m_values.onHome;
    m_home = new RailFootButton(PosIcon::grid, QStringLiteral("الشاشة الرئيسية"), false, [onHome] {
        if (onHome) {
            onHome();
        }
    });
    m_home->setObjectName(QStringLiteral("railHomeButton"));
    addFoot(m_home);
    m_bell = new NotificationBell(m_container, BellPlacement::rail);
    addFoot(m_bell);
    // Without the person block, which otherwise carries the shift switch, the foot offers it.
    if (lay.hideRailUser()) {
        auto onShift = m_values.onShiftSwitch;
        m_shift =
            new RailFootButton(PosIcon::lock, QStringLiteral("تبديل الشفت"), false, [onShift] {
                if (onShift) {
                    onShift();
                }
            });
        m_shift->setObjectName(QStringLiteral("railShiftButton"));
        addFoot(m_shift);
    } else {
        m_shift = nullptr;
    }
    auto onSelect = m_values.onSelect;
    m_settings = new RailFootButton(PosIcon::settings, QStringLiteral("إعدادات النظام"),
                                    m_values.active == Destination::settings, [onSelect] {
                                        if (onSelect) {
                                            onSelect(Destination::settings);
                                        }
                                    });
    m_settings->setObjectName(QStringLiteral("railSettingsButton"));
    addFoot(m_settings);
    layout()->addWidget(m_body);
    // New items carry no flags yet. The phone branch returned earlier, because its bar got the
    // active destination and the attention set through its own setValues.
    updateFlags();
}

void NavRail::paintEvent(QPaintEvent*) {
    if (m_values.layout.isPhone()) {
        return;
    }
    QPainter p(this);
    p.fillRect(rect(), T::white);
    // The line on the rail's right side, towards the page.
    p.fillRect(QRectF(width() - dp(1), 0, dp(1), height()), T::line);
}

}  // namespace velora
