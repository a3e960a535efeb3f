#pragma once

#include "core/providers/future_provider.h"
#include "core/providers/provider.h"
#include "core/providers/state_holder.h"
#include "core/providers/state_holder_provider.h"
#include "core/providers/stream_provider.h"
#include "data/inventory/notifications_repository.h"
#include "domain/inventory/app_notification.h"
#include "domain/navigation/destination.h"

#include <qcoro/qcorotask.h>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace velora {

struct AutoCloseState;

namespace notification_kinds {
const QList<AppNotificationKind>& all();
// The title of the kind's group in the bell's panel.
QString label(AppNotificationKind kind);
// Where a notification of the kind leads.
Destination destination(AppNotificationKind kind);
}  // namespace notification_kinds

// The bell's sources. Each follows what it watches and is disposed with its
// last watcher; a source without a value yet adds nothing.

// Kept with the container; rebuilt with the database (and the clock).
extern const Provider<std::shared_ptr<NotificationsRepository>> notificationsRepositoryProvider;
// The live expiry alerts of the settled warehouse; one empty list when the
// terminal has no warehouse.
extern const StreamProvider<QList<AppNotification>> expiryAlertsProvider;
// At most one entry: the representatives' bonus commitments late on the
// business date, named after the oldest one's representative.
extern const Provider<QList<AppNotification>> repBonusAlertsProvider;
// Up to two entries from the automatic day close's latest run.
extern const Provider<QList<AppNotification>> dayAutoCloseAlertsProvider;
// Up to two entries: past days ready to be sealed that this device will not
// seal itself, its own and other terminals' apart.
extern const Provider<QList<AppNotification>> unsweptDayAlertsProvider;
// One entry per date closed twice with different figures.
extern const Provider<QList<AppNotification>> closureMismatchAlertsProvider;
// Shifts left idle raise no notice yet: always empty.
extern const Provider<QList<AppNotification>> idleShiftAlertsProvider;

// Every current notification: the sources above and one entry per shortage
// row, sorted by kind; entries of one kind keep their gathering order.
extern const Provider<QList<AppNotification>> appNotificationsProvider;

// The entries of the automatic day close's state: one for a run that could
// not run at all; for an outcome, one of what it closed, blocked or refused
// (when any of that happened) and one of the days it holds.
QList<AppNotification> dayAutoCloseAlertsOf(const AutoCloseState& state);

// The ids of the notifications marked as read on this device, read once from
// device_state "notifications_seen".
extern const FutureProvider<QSet<QString>> notificationSeenStoredProvider;

// The state holder of the read ids: none until the stored set is read.
// `markAllRead` makes the set exactly the given ids at once (it replaces the
// set, so ids of entries gone drop out) and then stores it; a stored set that
// arrives after a mark is older than it and is dropped.
class NotificationSeen : public StateHolder<std::optional<QSet<QString>>> {
    Q_OBJECT
public:
    using Save = std::function<QCoro::Task<>(QStringList)>;
    explicit NotificationSeen(Save save) : m_save(std::move(save)) {}

    // The stored set arrived.
    void loaded(const QSet<QString>& ids);
    // The set becomes `ids` now; the returned task completes once stored.
    QCoro::Task<> markAllRead(QStringList ids);

private:
    Save m_save;
    bool m_marked = false;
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
