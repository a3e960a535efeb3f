#pragma once

#include "core/providers/provider.h"
#include "core/providers/state_holder.h"
#include "core/providers/state_holder_provider.h"
#include "core/providers/stream_provider.h"
#include "domain/navigation/destination.h"

#include <qcoro/qcorotask.h>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace velora {

// The kinds of notification, in the order the bell lists them.
enum class AppNotificationKind {
    dayClosed,
    idleShift,
    repBonusOverdue,
    expired,
    expiring,
    out,
    low
};

namespace notification_kinds {
const QList<AppNotificationKind>& all();
// The title of the kind's group in the bell's panel.
QString label(AppNotificationKind kind);
// Where a notification of the kind leads.
Destination destination(AppNotificationKind kind);
}  // namespace notification_kinds

// One current notification. The id stays the same for as long as one
// condition lasts (one per product and kind, for example).
struct AppNotification {
    QString id;
    AppNotificationKind kind = AppNotificationKind::low;
    QString title;
    QString detail;
    QString value;

    friend bool operator==(const AppNotification&, const AppNotification&) = default;
};

// Every current notification, sorted by kind. The stock and shift sources
// that raise them are not built yet, so the list is empty.
extern const Provider<QList<AppNotification>> appNotificationsProvider;

// The ids of the notifications marked as read on this device; loads from
// device_state "notifications_seen".
extern const StreamProvider<QSet<QString>> notificationSeenStoredProvider;

// The state holder of the read ids: `markAllRead` makes the set exactly the
// given ids at once and stores it.
class NotificationSeen : public StateHolder<std::optional<QSet<QString>>> {
    Q_OBJECT
public:
    using Save = std::function<QCoro::Task<>(QStringList)>;
    explicit NotificationSeen(Save save) : m_save(std::move(save)) {}

    // The stored set arrived or changed.
    void loaded(const QSet<QString>& ids) { setState(ids); }
    // The set becomes `ids` now; the returned task completes once stored.
    QCoro::Task<> markAllRead(QStringList ids);

private:
    Save m_save;
};

extern const StateHolderProvider<NotificationSeen> notificationSeenProvider;

// How many notifications are unread: all of them while the set loads.
int unreadCount(const QList<AppNotification>& notifications,
                const std::optional<QSet<QString>>& seen);

// The most recent sealed business day that was not reopened, from the day
// before the current business date on.
struct RecentDaySummary {
    QString date;  // YYYY-MM-DD
    std::int64_t netIqd = 0;

    friend bool operator==(const RecentDaySummary&, const RecentDaySummary&) = default;
};

// The newest live closure of yesterday or later (recentSealedDayProvider).
extern const Provider<std::optional<RecentDaySummary>> recentDaySummaryProvider;

// "ملخص يوم 3 آذار" and "تم ختم اليوم · صافي 1,234,567 دينار".
QString daySummaryTitle(const QString& date);
QString daySummaryLine(std::int64_t netIqd);

}  // namespace velora
