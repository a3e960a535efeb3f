/*
 * Paints a drop on a rounded square for goods kept refrigerated or frozen, and takes no room for
 * other conditions. The choice lies in shows(), which the constructor, sizeHint and paintEvent
 * each ask, so the size, the hover text and the painting cannot disagree.
 */
#include "kit/catalogue/storage_badge.h"

#include <QPainter>

#include "kit/icon/ic.h"
#include "kit/theme/display_scale.h"
#include "kit/theme/tokens.h"

namespace velora {

namespace {
constexpr qreal kStorageBadgeIcon = 12;
constexpr qreal kStorageBadgePad = 4;
}  // namespace

StorageBadge::StorageBadge(StorageCondition condition, QWidget* parent)
    : QWidget(parent), m_condition(condition) {
    setObjectName(QStringLiteral("storageBadge"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The fixed zero size holds even where no layout asks for sizeHint.
    if (shows(condition))
        setToolTip(hoverText(condition));
    else
        setFixedSize(0, 0);
}

bool StorageBadge::shows(StorageCondition condition) {
    return condition == StorageCondition::refrigerated || condition == StorageCondition::frozen;
}

QString StorageBadge::hoverText(StorageCondition condition) {
    return storage_condition::label(condition) + QStringLiteral(" · ") +
           storage_condition::range(condition);
}

QSize StorageBadge::sizeHint() const {
    if (!shows(m_condition))
        return {0, 0};
    // The icon with its padding on both sides: 12 + 2 * 4 = 20 square before scaling. paintEvent
    // places the icon by the same two constants.
    return dpSize(kStorageBadgeIcon + 2 * kStorageBadgePad,
                  kStorageBadgeIcon + 2 * kStorageBadgePad);
}

void StorageBadge::paintEvent(QPaintEvent*) {
    if (!shows(m_condition))
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(T::brandSoft);
    painter.drawRoundedRect(QRectF(rect()), dp(6), dp(6));
    const QRectF icon(dp(kStorageBadgePad), dp(kStorageBadgePad), dp(kStorageBadgeIcon),
                      dp(kStorageBadgeIcon));
    Ic::paint(painter, icon, PosIcon::drop, T::brandDeep);
}

}  // namespace velora
