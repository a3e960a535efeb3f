#include "features/shell/application/notification_providers.h"

#include "data/shifts/day_summary_providers.h"

#include "core/providers/from_watched_query.h"
#include "core/session/session_providers.h"
#include "data/preferences/notification_seen_repository.h"
#include "domain/common/iqd.h"

#include <QDate>

namespace velora {

namespace notification_kinds {

const QList<AppNotificationKind>& all() {
    static const QList<AppNotificationKind> kinds = {AppNotificationKind::dayClosed,
                                                     AppNotificationKind::idleShift,
                                                     AppNotificationKind::repBonusOverdue,
                                                     AppNotificationKind::expired,
                                                     AppNotificationKind::expiring,
                                                     AppNotificationKind::out,
                                                     AppNotificationKind::low};
    return kinds;
}

QString label(AppNotificationKind kind) {
    switch (kind) {
        case AppNotificationKind::dayClosed:
            return QStringLiteral("إغلاق اليوم");
        case AppNotificationKind::idleShift:
            return QStringLiteral("جلسة لم تتحرك");
        case AppNotificationKind::repBonusOverdue:
            return QStringLiteral("بونص متأخر");
        case AppNotificationKind::expired:
            return QStringLiteral("منتهية الصلاحية");
        case AppNotificationKind::expiring:
            return QStringLiteral("قرب انتهاء الصلاحية");
        case AppNotificationKind::out:
            return QStringLiteral("نفدت من المخزون");
        case AppNotificationKind::low:
            return QStringLiteral("مخزون منخفض");
    }
    return {};
}

Destination destination(AppNotificationKind kind) {
    switch (kind) {
        case AppNotificationKind::dayClosed:
            return Destination::endOfDay;
        case AppNotificationKind::idleShift:
            return Destination::sessions;
        case AppNotificationKind::repBonusOverdue:
            return Destination::bonus;
        case AppNotificationKind::expired:
        case AppNotificationKind::expiring:
            return Destination::expiry;
        case AppNotificationKind::out:
        case AppNotificationKind::low:
            return Destination::shortage;
    }
    return Destination::sell;
}

}  // namespace notification_kinds

const Provider<QList<AppNotification>> appNotificationsProvider{
    QStringLiteral("appNotificationsProvider"), [](Ref&) { return QList<AppNotification>{}; }};

const StreamProvider<QSet<QString>> notificationSeenStoredProvider{
    QStringLiteral("notificationSeenStoredProvider"), fromWatchedQuery([](Ref& ref) {
        return NotificationSeenRepository(ref.watch(databaseProvider), *ref.watch(clockProvider))
            .watch();
    })};

QCoro::Task<> NotificationSeen::markAllRead(QStringList ids) {
    setState(QSet<QString>(ids.begin(), ids.end()));
    if (m_save) {
        auto saving = m_save(ids);
        co_await std::move(saving);
    }
}

const StateHolderProvider<NotificationSeen> notificationSeenProvider{
    QStringLiteral("notificationSeenProvider"), [](Ref& ref) {
        auto save = [db = ref.read(databaseProvider),
                     clock = ref.read(clockProvider)](QStringList ids) {
            return NotificationSeenRepository(db, *clock).save(std::move(ids));
        };
        auto holder = std::make_unique<NotificationSeen>(std::move(save));
        QPointer<NotificationSeen> seen = holder.get();
        ref.listen(notificationSeenStoredProvider,
                   [seen](const AsyncValue<QSet<QString>>& v) {
                       if (seen && v.hasValue()) {
                           seen->loaded(v.value());
                       }
                   },
                   {.fireImmediately = true});
        return holder;
    }};

int unreadCount(const QList<AppNotification>& notifications,
                const std::optional<QSet<QString>>& seen) {
    int unread = 0;
    for (const AppNotification& n : notifications) {
        if (!seen || !seen->contains(n.id)) {
            ++unread;
        }
    }
    return unread;
}

const Provider<std::optional<RecentDaySummary>> recentDaySummaryProvider{
    QStringLiteral("recentDaySummaryProvider"), [](Ref& ref) -> std::optional<RecentDaySummary> {
        const auto day = ref.watch(recentSealedDayProvider);
        const auto* held = day.valueOrNull();
        if (!held || !held->has_value())
            return std::nullopt;
        return RecentDaySummary{(*held)->date, (*held)->netIqd};
    }};

namespace {

const QStringList& monthNames() {
    static const QStringList names = {
        QStringLiteral("كانون الثاني"), QStringLiteral("شباط"),
        QStringLiteral("آذار"),         QStringLiteral("نيسان"),
        QStringLiteral("أيار"),         QStringLiteral("حزيران"),
        QStringLiteral("تموز"),         QStringLiteral("آب"),
        QStringLiteral("أيلول"),        QStringLiteral("تشرين الأول"),
        QStringLiteral("تشرين الثاني"), QStringLiteral("كانون الأول")};
    return names;
}

}  // namespace

QString daySummaryTitle(const QString& date) {
    const QDate day = QDate::fromString(date, Qt::ISODate);
    if (!day.isValid()) {
        return QStringLiteral("ملخص يوم ") + date;
    }
    return QStringLiteral("ملخص يوم ") + QString::number(day.day()) + QLatin1Char(' ') +
           monthNames().at(day.month() - 1);
}

QString daySummaryLine(std::int64_t netIqd) {
    return QStringLiteral("تم ختم اليوم · صافي ") + Iqd::grouped(netIqd) + QStringLiteral(" دينار");
}

}  // namespace velora
