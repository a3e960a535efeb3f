/*
 * Turns near or passed expiry dates into notification entries and keeps them current for one
 * warehouse. The statement gives one row per active product, classify measures each against the
 * local day, and LiveExpiryAlerts repeats that for every result, storing the list and telling
 * listeners when it changed. The live object has to be owned by a shared_ptr before start runs,
 * because its query callbacks hold only weak pointers to it.
 */
#include "data/inventory/notifications_repository.h"

#include "core/database/connection.h"
#include "core/database/row.h"
#include "core/utils/clock.h"
#include "core/utils/logger.h"
#include "data/inventory/stock_dates.h"
#include "data/inventory/stock_on_hand.h"
#include "domain/common/iqd.h"

#include <QTime>
#include <QTimeZone>

namespace velora {

namespace {

// Per product: the nearest stored expiry among its batches out of quarantine
// with pieces on hand here, and the pieces of all those batches together.
constexpr const char* kExpiryAlertsSql =
    "WITH " VELORA_WAREHOUSE_ON_HAND_CTE
    ", na_nearest AS MATERIALIZED ("
    " SELECT o.product_id, MIN(b.expiry_date) AS nearest_expiry, SUM(o.qty) AS on_hand"
    "   FROM on_hand o JOIN batches b ON b.id = o.batch_id"
    "  WHERE o.is_quarantined = 0 AND o.qty > 0"
    "  GROUP BY o.product_id)"
    " SELECT p.id AS product_id, p.name, p.name_ar, n.nearest_expiry, n.on_hand,"
    "        p.expiry_alert_days"
    "   FROM na_nearest n JOIN products p ON p.id = n.product_id"
    "  WHERE p.is_active = 1"
    "  ORDER BY n.nearest_expiry, p.id";

Logger notificationsLog() {
    return Logger(QStringLiteral("notifications"));
}

}  // namespace

const char* const NotificationsRepository::kSql = kExpiryAlertsSql;

NotificationsRepository::ExpiryRow NotificationsRepository::rowOf(const db::Row& row) {
    ExpiryRow r;
    r.productId = row.get<QString>("product_id");
    r.name = row.get<std::optional<QString>>("name");
    r.nameAr = row.get<std::optional<QString>>("name_ar");
    // MIN skips NULLs, so this is empty only when none of the product's counted batches has a
    // stored expiry.
    r.nearestExpiry = row.get<std::optional<QString>>("nearest_expiry");
    r.onHand = row.get<std::optional<std::int64_t>>("on_hand").value_or(0);
    r.alertDays = row.get<std::optional<std::int64_t>>("expiry_alert_days");
    return r;
}

QDateTime NotificationsRepository::midnight(const QDateTime& moment) {
    return QDateTime(moment.date(), QTime(0, 0), QTimeZone::utc());
}

// Local time decides which day it is: 22:30 UTC at UTC+3 is already 01:30 of the next day, and
// that next day counts.
QDateTime NotificationsRepository::today() const {
    return m_clock->now().toLocalTime();
}

QList<AppNotification> NotificationsRepository::classify(const ExpiryRows& rows,
                                                         const QDateTime& today) {
    const QDateTime from = midnight(today);
    QList<AppNotification> alerts;
    for (const ExpiryRow& row : rows) {
        const std::optional<QDate> expiry = stock_dates::writtenDateOf(row.nearestExpiry);
        if (!expiry) {
            notificationsLog().warning(QStringLiteral("Product ") + row.productId +
                                       QStringLiteral(" left off the expiry alerts: its nearest "
                                                      "expiry date \"") +
                                       row.nearestExpiry.value_or(QString()) +
                                       QStringLiteral("\" does not read as a date"));
            continue;
        }
        // Midnight to midnight, so the hour plays no part: on 10 March an expiry of 15 March gives
        // 5, the same day 0, and 9 March gives -1.
        const std::int64_t days = from.daysTo(midnight(QDateTime(*expiry, QTime(0, 0))));
        const std::int64_t alertDays = row.alertDays.value_or(kDefaultAlertDays);
        // The limit itself is included: with the default of 90, a product 90 days away is listed
        // and one 91 days away is not.
        if (days > alertDays)
            continue;
        AppNotification n;
        const QString name = row.name.value_or(QString()).trimmed();
        // A name of blanks counts as missing and gives way to the Arabic one; with neither, the
        // title is empty.
        n.title = !name.isEmpty() ? name : row.nameAr.value_or(QString());
        // Month and year only: 5 March 2026 shows as 03/2026.
        n.value = QStringLiteral("%1/%2")
                      .arg(expiry->month(), 2, 10, QLatin1Char('0'))
                      .arg(expiry->year(), 4, 10, QLatin1Char('0'));
        // A product expiring today has 0 days left and still counts as expiring. The id prefix
        // differs between the two kinds, so an alert gets a new id once the date has passed.
        if (days < 0) {
            n.id = QStringLiteral("exp-") + row.productId;
            n.kind = AppNotificationKind::expired;
            n.detail = QStringLiteral("انتهت منذ ") + QString::number(-days) +
                       QStringLiteral(" يوم · ") + Iqd::format(row.onHand) +
                       QStringLiteral(" وحدة بالمخزن");
        } else {
            n.id = QStringLiteral("soon-") + row.productId;
            n.kind = AppNotificationKind::expiring;
            n.detail = QStringLiteral("تنتهي خلال ") + QString::number(days) +
                       QStringLiteral(" يوم · تنبيه قبل ") + QString::number(alertDays) +
                       QStringLiteral(" يوم");
        }
        alerts.append(std::move(n));
    }
    return alerts;
}

std::shared_ptr<NotificationsRepository::LiveExpiryAlerts>
NotificationsRepository::watchExpiryAlerts(const QString& warehouseId) const {
    // The live object takes a copy of the repository, which shares the database but keeps a bare
    // pointer to the clock; the clock must outlive it. Starting is a separate step because
    // weak_from_this yields nothing inside a constructor.
    auto live = std::make_shared<LiveExpiryAlerts>(*this, warehouseId);
    live->start();
    return live;
}

NotificationsRepository::LiveExpiryAlerts::LiveExpiryAlerts(NotificationsRepository repository,
                                                            QString warehouseId)
    : m_repository(std::move(repository)), m_warehouseId(std::move(warehouseId)) {}

NotificationsRepository::LiveExpiryAlerts::~LiveExpiryAlerts() {
    // The query is null if start never ran.
    if (m_query)
        m_query->unlisten(m_queryToken);
}

void NotificationsRepository::LiveExpiryAlerts::start() {
    m_query = m_repository.m_database->watchAll<ExpiryRow>(kExpiryAlertsSql, {m_warehouseId},
                                                           &NotificationsRepository::rowOf);
    std::weak_ptr<LiveExpiryAlerts> weak = weak_from_this();
    // Weak captures keep the query from holding this object alive. The locked pointer then keeps
    // it alive through the call, even if a listener drops the last outside reference.
    m_queryToken = m_query->listen(
        [weak](const ExpiryRows& rows) {
            if (auto self = weak.lock())
                self->arrived(rows);
        },
        [weak](std::exception_ptr error) {
            if (auto self = weak.lock())
                self->fail(error);
        });
    // Takes up a result the query already holds, so latest() can be filled before the caller
    // receives the object.
    if (const auto& ready = m_query->latest())
        arrived(*ready);
}

// Does not replay the current list; a new listener reads latest() for that. Tokens start at 1 and
// are not reused after an unlisten.
int NotificationsRepository::LiveExpiryAlerts::listen(OnValue onValue, OnError onError) {
    const int token = ++m_lastToken;
    m_listeners.emplace(token, Listener{std::move(onValue), std::move(onError)});
    return token;
}

void NotificationsRepository::LiveExpiryAlerts::arrived(const ExpiryRows& rows) {
    // Today is taken for this run, not when the stream was made.
    Items items = classify(rows, m_repository.today());
    // The first result is published even when it is an empty list, since m_latest holds nothing
    // until then.
    if (m_latest && *m_latest == items)
        return;
    m_latest = std::move(items);
    // A listener may unlisten (itself or others) while being called.
    std::vector<int> tokens;
    for (const auto& [token, listener] : m_listeners)
        tokens.push_back(token);
    for (int token : tokens) {
        // Looked up again for each token, so a listener removed earlier in this round is skipped,
        // and one added during it waits for the next change.
        auto it = m_listeners.find(token);
        if (it != m_listeners.end() && it->second.onValue) {
            // Called through a copy, because a listener that unlistens itself would otherwise
            // destroy the function while it is running.
            auto onValue = it->second.onValue;
            onValue(*m_latest);
        }
    }
}

// Leaves m_latest alone, so the last good list stays readable after an error. The error is logged
// only when no listener with an error callback was there to receive it.
void NotificationsRepository::LiveExpiryAlerts::fail(const std::exception_ptr& error) {
    bool heard = false;
    std::vector<int> tokens;
    for (const auto& [token, listener] : m_listeners)
        tokens.push_back(token);
    for (int token : tokens) {
        auto it = m_listeners.find(token);
        if (it != m_listeners.end() && it->second.onError) {
            heard = true;
            auto onError = it->second.onError;
            onError(error);
        }
    }
    if (!heard)
        notificationsLog().warning(QStringLiteral("The live expiry alerts failed"), error);
}

}  // namespace velora
