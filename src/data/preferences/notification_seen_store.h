#pragma once

#include "core/database/connection_pool.h"
#include "core/utils/clock.h"

#include <qcoro/qcorotask.h>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace velora {

// The "notifications_seen" row of `device_state`: the ids of the bell's
// entries marked as read on this device, as a JSON array of strings. The
// marks belong to the device and its pharmacy's database, not to a person.
class NotificationSeenStore {
public:
    static inline const QString kKey = QStringLiteral("notifications_seen");

    NotificationSeenStore(std::shared_ptr<db::ConnectionPool> db, const Clock& clock)
        : m_db(std::move(db)), m_clock(&clock) {}

    // None, blank text, text that is not JSON and JSON that is not a list
    // read as the empty set; elements of a list that are not strings are
    // skipped.
    static QSet<QString> decode(const std::optional<QString>& stored);
    // The ids as a JSON array, each once, in their first order.
    static QString encode(const QStringList& ids);

    // The stored set, read once.
    QCoro::Task<QSet<QString>> read() const;
    // Stores exactly these ids (inserting or updating the row in one write),
    // stamped with the clock's time.
    QCoro::Task<> save(QStringList ids) const;

private:
    std::shared_ptr<db::ConnectionPool> m_db;
    const Clock* m_clock;
};

}  // namespace velora
