#pragma once

#include "core/database/connection_pool.h"
#include "core/database/watched_query.h"
#include "core/utils/clock.h"

#include <qcoro/qcorotask.h>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>

namespace velora {

// The "notifications_seen" row of `device_state`: the ids of the
// notifications marked as read on this device, as a JSON array of strings.
// Missing, blank or unreadable text reads as the empty set; entries that are
// not strings are skipped.
class NotificationSeenRepository {
public:
    static inline const QString kKey = QStringLiteral("notifications_seen");

    NotificationSeenRepository(std::shared_ptr<db::ConnectionPool> db, const Clock& clock)
        : m_db(std::move(db)), m_clock(&clock) {}

    static QSet<QString> decode(const QString& stored);
    static QString encode(const QStringList& ids);

    std::shared_ptr<db::WatchedQuery<QSet<QString>>> watch() const;
    // Stores exactly these ids with the current time.
    QCoro::Task<> save(QStringList ids) const;

private:
    std::shared_ptr<db::ConnectionPool> m_db;
    const Clock* m_clock;
};

}  // namespace velora
