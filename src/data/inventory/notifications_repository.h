#pragma once

#include "core/database/connection_pool.h"
#include "core/database/watched_query.h"
#include "domain/inventory/app_notification.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace velora {

class Clock;

// The expiry alerts of the notification bell: one entry per active product
// whose nearest expiry in a warehouse falls within the product's own alert
// period (`expiry_alert_days`, 90 without one) or has passed. Only batches
// out of quarantine with pieces on hand count (the expiry list keeps
// quarantined ones; the bell does not raise alerts for goods that are not
// for sale). It writes nothing.
class NotificationsRepository {
public:
    class LiveExpiryAlerts;

    NotificationsRepository(std::shared_ptr<db::ConnectionPool> database, const Clock& clock)
        : m_database(std::move(database)), m_clock(&clock) {}

    // The live alerts of `warehouseId`, by nearest expiry. The statement runs
    // again after every commit to a table it reads, and every run is
    // classified with the clock's local date of that moment, so a list kept
    // open across midnight counts from the new day at its next run.
    std::shared_ptr<LiveExpiryAlerts> watchExpiryAlerts(const QString& warehouseId) const;

    // The statement as it runs (?1 the warehouse), for the benchmarks.
    static const char* const kSql;
    // The alert period of a product without one of its own.
    static constexpr std::int64_t kDefaultAlertDays = 90;

    // One row of the statement as stored: a product with its nearest expiry
    // and its pieces on hand over the counted batches.
    struct ExpiryRow {
        QString productId;
        std::optional<QString> name;
        std::optional<QString> nameAr;
        std::optional<QString> nearestExpiry;
        std::int64_t onHand = 0;
        std::optional<std::int64_t> alertDays;
        // No equality on purpose: every run is classified again, with the
        // day of that run.
    };
    using ExpiryRows = std::vector<ExpiryRow>;

private:
    friend class LiveExpiryAlerts;
    friend struct NotificationsRepositoryProbe;

    static ExpiryRow rowOf(const db::Row& row);
    // The entries of one run's rows on `today`, in the rows' order. A row
    // whose nearest expiry does not read as a date is left out and logged,
    // so one bad row does not cost the bell every other alert.
    static QList<AppNotification> classify(const ExpiryRows& rows, const QDateTime& today);
    // The calendar date of a moment (its own year, month and day) as a
    // midnight in UTC, so whole days count the same across a clock change.
    static QDateTime midnight(const QDateTime& moment);
    QDateTime today() const;

    std::shared_ptr<db::ConnectionPool> m_database;
    const Clock* m_clock;
};

// The live form of the expiry alerts, with the latest / listen / unlisten of
// a watched query. Each result of the statement is classified on the UI
// thread as it arrives; listeners hear a list only when it differs from the
// last one. It stops with its last shared_ptr.
class NotificationsRepository::LiveExpiryAlerts
    : public std::enable_shared_from_this<LiveExpiryAlerts> {
public:
    using Items = QList<AppNotification>;
    using OnValue = std::function<void(const Items&)>;
    using OnError = std::function<void(std::exception_ptr)>;

    LiveExpiryAlerts(NotificationsRepository repository, QString warehouseId);
    ~LiveExpiryAlerts();
    LiveExpiryAlerts(const LiveExpiryAlerts&) = delete;
    LiveExpiryAlerts& operator=(const LiveExpiryAlerts&) = delete;

    const std::optional<Items>& latest() const { return m_latest; }
    int listen(OnValue onValue, OnError onError = {});
    void unlisten(int token) { m_listeners.erase(token); }

private:
    friend class NotificationsRepository;
    struct Listener {
        OnValue onValue;
        OnError onError;
    };

    void start();
    void arrived(const ExpiryRows& rows);
    void fail(const std::exception_ptr& error);

    NotificationsRepository m_repository;
    QString m_warehouseId;
    std::shared_ptr<db::WatchedQuery<ExpiryRows>> m_query;
    int m_queryToken = 0;
    std::optional<Items> m_latest;
    std::map<int, Listener> m_listeners;
    int m_lastToken = 0;
};

}  // namespace velora
