/*
 * Gathers the bell's notifications from several sources into one ordered list, and separately
 * tracks which of them were read on this device. The source providers turn watched data into
 * entries, and appNotificationsProvider watches them together, so a change in one recomputes the
 * list. The read ids start from the stored set, which feeds NotificationSeen until the first mark;
 * from then on the marks in memory lead and are written back. unreadCount() brings both sides
 * together by notification id. The last part supplies the figures and wording for the summary of
 * the most recent sealed day.
 */
#include "features/shell/application/notification_providers.h"

#include "data/shifts/day_summary_providers.h"

#include "core/providers/async_helpers.h"
#include "core/providers/from_watched_query.h"
#include "core/session/session_providers.h"
#include "data/inventory/shortage_providers.h"
#include "data/parties/rep_bonus_providers.h"
#include "data/parties/rep_providers.h"
#include "data/preferences/notification_seen_store.h"
#include "data/shifts/day_sweep_providers.h"
#include "domain/common/iqd.h"
#include "features/shifts/application/day_auto_close.h"

#include <QDate>
#include <QPointer>

#include <algorithm>

namespace velora {

namespace notification_kinds {

// The order of this list is also the order of the bell: appNotificationsProvider ranks entries by
// their kind's index here. A new kind has to be added, since a missing one gets index -1 and sorts
// ahead of all the others.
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
    // Reached only by a value outside the cases above. Without a default branch, a compiler can
    // warn when a new kind is left out of the switch.
    return {};
}

// Several kinds may share a screen: expired and expiring items both lead to expiry, and
// out-of-stock and low items both lead to shortage.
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

const Provider<std::shared_ptr<NotificationsRepository>> notificationsRepositoryProvider{
    QStringLiteral("notificationsRepositoryProvider"), [](Ref& ref) {
        return std::make_shared<NotificationsRepository>(ref.watch(databaseProvider),
                                                         *ref.watch(clockProvider));
    }};

const StreamProvider<QList<AppNotification>> expiryAlertsProvider{
    QStringLiteral("expiryAlertsProvider"),
    [](Ref& ref, Emitter<QList<AppNotification>> out) {
        auto repository = ref.watch(notificationsRepositoryProvider);
        const auto warehouseValue = ref.watch(activeWarehouseIdProvider);
        // An id that is still loading must not be mistaken for having no warehouse. Returning
        // without emitting keeps this stream loading, whereas a settled absence emits an empty
        // list below.
        if (stayLoadingUntilFirst(warehouseValue))
            return;
        const auto warehouseId = currentOrNone(warehouseValue);
        if (!warehouseId) {
            out(QList<AppNotification>{});
            return;
        }
        // The query captures the repository's shared pointer and the id by value, so it does not
        // depend on this function's locals after it returns. A different warehouse id reruns the
        // whole provider, because the id is watched.
        auto watch = fromWatchedQuery(
            [repository, id = *warehouseId](Ref&) { return repository->watchExpiryAlerts(id); });
        watch(ref, out);
    },
    Lifetime::AutoDispose};

const Provider<QList<AppNotification>> repBonusAlertsProvider{
    QStringLiteral("repBonusAlertsProvider"),
    [](Ref& ref) -> QList<AppNotification> {
        // A list that is still loading is treated like an empty one, so no entry appears until
        // there is something to judge.
        const QList<BonusCommitment> open = currentOrNone(ref.watch(openBonusCommitmentsProvider))
                                                .value_or(QList<BonusCommitment>{});
        if (open.isEmpty())
            return {};
        // Lateness is measured against the business date, so without one nothing can be called
        // late and no entry is made.
        const std::optional<QDate> today = ref.watch(bonusTodayProvider);
        if (!today)
            return {};
        // The list comes by expected date, so the first late one is the oldest.
        const BonusCommitment* oldest = nullptr;
        std::int64_t late = 0;
        for (const BonusCommitment& c : open) {
            if (c.ageOn(*today) != BonusAge::late)
                continue;
            if (!oldest)
                oldest = &c;
            ++late;
        }
        if (!oldest)
            return {};
        // Stays empty while the representatives load, when none matches, or when the name is only
        // spaces; the entry is raised all the same. As the list is watched, a name that arrives
        // later recomputes the entry.
        std::optional<QString> name;
        if (const auto reps = currentOrNone(ref.watch(repsProvider))) {
            for (const Rep& rep : *reps) {
                if (rep.id == oldest->repId && !rep.name.trimmed().isEmpty()) {
                    name = rep.name;
                    break;
                }
            }
        }
        return {AppNotification::repBonusOverdue(late, oldest->lateDaysOn(*today), name)};
    },
    Lifetime::AutoDispose};

QList<AppNotification> dayAutoCloseAlertsOf(const AutoCloseState& state) {
    // An error is checked first and hides any outcome in the same state, so a run that could not
    // start yields exactly one entry.
    if (state.error) {
        return {AppNotification::dayClosed({}, QStringLiteral("تعذّر تشغيل الإغلاق التلقائي"))};
    }
    if (!state.outcome)
        return {};
    const AutoCloseOutcome& outcome = *state.outcome;
    QList<AppNotification> alerts;
    // A run with nothing closed, blocked or failed stays silent here. Held days are not part of
    // this test, because they get their own entry below.
    if (outcome.didSomething() || outcome.blockedDate || outcome.failure) {
        QStringList drawers;
        for (const OpenTerminal& t : outcome.blockedBy)
            drawers.append(t.code);
        alerts.append(AppNotification::dayClosed(outcome.closed, outcome.failure,
                                                 {.blockedDate = outcome.blockedDate,
                                                  .blockedTerminals = drawers,
                                                  .failedDate = outcome.failedDate}));
    }
    // Independent of the entry above: a run that closed one day and holds two others gives two
    // entries, and one that only holds days gives just this one.
    if (!outcome.held.isEmpty())
        alerts.append(AppNotification::daysAwaitingSync(outcome.held));
    return alerts;
}

const Provider<QList<AppNotification>> dayAutoCloseAlertsProvider{
    QStringLiteral("dayAutoCloseAlertsProvider"),
    [](Ref& ref) { return dayAutoCloseAlertsOf(ref.watch(dayAutoCloseProvider).state()); },
    Lifetime::AutoDispose};

const Provider<QList<AppNotification>> unsweptDayAlertsProvider{
    QStringLiteral("unsweptDayAlertsProvider"),
    [](Ref& ref) -> QList<AppNotification> {
        const auto days = currentOrNone(ref.watch(unsweptDaysProvider));
        if (!days || days->isEmpty())
            return {};
        // The days are split by whether they belong to this device, and each non-empty group
        // becomes one entry. Only the group of other terminals carries codes.
        QStringList here;
        QStringList elsewhere;
        QStringList codes;
        for (const UnsweptDay& day : *days) {
            if (day.isHere) {
                here.append(day.date);
                continue;
            }
            elsewhere.append(day.date);
            // A terminal with several waiting days is named once: two days of one terminal add two
            // dates but a single code.
            if (!codes.contains(day.terminalCode))
                codes.append(day.terminalCode);
        }
        QList<AppNotification> alerts;
        if (!here.isEmpty())
            alerts.append(AppNotification::daysNotSwept(here, {}, true));
        if (!elsewhere.isEmpty())
            alerts.append(AppNotification::daysNotSwept(elsewhere, codes, false));
        return alerts;
    },
    Lifetime::AutoDispose};

const Provider<QList<AppNotification>> closureMismatchAlertsProvider{
    QStringLiteral("closureMismatchAlertsProvider"),
    [](Ref& ref) {
        QList<AppNotification> alerts;
        // Without a value the loop is skipped and the result is an empty list, so loading looks
        // the same as having no mismatch.
        if (const auto mismatches = currentOrNone(ref.watch(closureMismatchesProvider))) {
            for (const ClosureMismatch& m : *mismatches) {
                alerts.append(AppNotification::closureMismatch(m.businessDate, m.liveNetIqd,
                                                               m.duplicateNetIqd));
            }
        }
        return alerts;
    },
    Lifetime::AutoDispose};

const Provider<QList<AppNotification>> idleShiftAlertsProvider{
    QStringLiteral("idleShiftAlertsProvider"), [](Ref&) { return QList<AppNotification>{}; },
    Lifetime::AutoDispose};

const Provider<QList<AppNotification>> appNotificationsProvider{
    QStringLiteral("appNotificationsProvider"),
    [](Ref& ref) {
        // The order of these appends is visible to the user: the sort below is stable, so entries
        // of one kind stay in the order they are gathered here.
        QList<AppNotification> all;
        all.append(ref.watch(dayAutoCloseAlertsProvider));
        all.append(ref.watch(unsweptDayAlertsProvider));
        all.append(ref.watch(closureMismatchAlertsProvider));
        all.append(ref.watch(idleShiftAlertsProvider));
        all.append(ref.watch(repBonusAlertsProvider));
        // Expiry and shortages are asynchronous and may have no value yet. They are then left out,
        // so the other sources show without waiting for them.
        if (const auto expiry = currentOrNone(ref.watch(expiryAlertsProvider)))
            all.append(*expiry);
        if (const auto shortages = currentOrNone(ref.watch(shortagesProvider))) {
            for (const ShortageRow& row : *shortages)
                all.append(AppNotification::fromShortage(row));
        }
        const QList<AppNotificationKind>& order = notification_kinds::all();
        // Compares positions in the kinds list, not enum values, so reordering the enum does not
        // change the bell. For example, an expired item (index 3) comes before a low one (index
        // 6), whichever was gathered first.
        std::stable_sort(all.begin(), all.end(),
                         [&order](const AppNotification& a, const AppNotification& b) {
                             return order.indexOf(a.kind) < order.indexOf(b.kind);
                         });
        return all;
    },
    Lifetime::AutoDispose};

const FutureProvider<QSet<QString>> notificationSeenStoredProvider{
    QStringLiteral("notificationSeenStoredProvider"), [](Ref ref) {
        return NotificationSeenStore(ref.watch(databaseProvider), *ref.watch(clockProvider)).read();
    }};

void NotificationSeen::loaded(const QSet<QString>& ids) {
    // Can run more than once, as the listener below calls it for each value of the stored set.
    // Each call replaces the state until the first mark, after which stored values are ignored for
    // the life of this holder.
    if (!m_marked)
        setState(ids);
}

QCoro::Task<> NotificationSeen::markAllRead(QStringList ids) {
    // Set before anything can suspend, so a stored set that arrives while the save is running
    // cannot undo the mark.
    m_marked = true;
    // The set is copied from `ids` before the list is moved into the save; swapping the two steps
    // would publish an emptied list. It also comes before the wait, so watchers see the new state
    // without waiting for storage.
    setState(QSet<QString>(ids.begin(), ids.end()));
    // Without a save function the mark is kept in memory only. No member is read after the
    // co_await, so this method itself does not need the holder once the save has begun.
    if (m_save) {
        auto saving = m_save(std::move(ids));
        co_await std::move(saving);
    }
}

const StateHolderProvider<NotificationSeen> notificationSeenProvider{
    QStringLiteral("notificationSeenProvider"), [](Ref& ref) {
        auto save = [db = ref.watch(databaseProvider),
                     clock = ref.watch(clockProvider)](QStringList ids) {
            return NotificationSeenStore(db, *clock).save(std::move(ids));
        };
        auto holder = std::make_unique<NotificationSeen>(std::move(save));
        // The listener does not own the holder; the guarded pointer turns a late value into a
        // no-op once the holder is gone.
        QPointer<NotificationSeen> seen = holder.get();
        ref.listen(notificationSeenStoredProvider,
                   [seen](const AsyncValue<QSet<QString>>& v) {
                       // Loading and error states are passed over, so if the read fails the set
                       // stays absent and everything counts as unread until something is marked.
                       if (seen && v.hasValue()) {
                           seen->loaded(v.value());
                       }
                   },
                   {.fireImmediately = true});
        return holder;
    }};

// Ids in `seen` that match no current notification have no effect. With three notifications and a
// set holding one of their ids plus an outdated one, the result is 2; without a set it is 3.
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
        // Two kinds of absence meet here: no value from the watched provider, and a value saying
        // that there is no such day. Both give nullopt, so callers cannot tell them apart.
        if (!held || !held->has_value())
            return std::nullopt;
        return RecentDaySummary{(*held)->date, (*held)->netIqd};
    }};

namespace {

// In calendar order from January at index 0, so a month number has to be reduced by one before it
// is used as an index.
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
    // Text that does not parse is shown as it came. The early return also protects the lookup
    // below, since an invalid QDate reports month 0, which would give index -1.
    if (!day.isValid()) {
        return QStringLiteral("ملخص يوم ") + date;
    }
    // For "2025-03-03" the day is 3 without a leading zero, and month 3 reads index 2, the third
    // name in the list.
    return QStringLiteral("ملخص يوم ") + QString::number(day.day()) + QLatin1Char(' ') +
           monthNames().at(day.month() - 1);
}

QString daySummaryLine(std::int64_t netIqd) {
    return QStringLiteral("تم ختم اليوم · صافي ") + Iqd::grouped(netIqd) + QStringLiteral(" دينار");
}

}  // namespace velora
