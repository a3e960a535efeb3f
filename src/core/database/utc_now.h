#pragma once

#include <QDateTime>
#include <QString>

namespace velora::db {

// The canonical instant text of the local schema: ISO-8601 in UTC with
// milliseconds ("2026-01-01T12:00:00.000Z"); its text order is its time order.
inline QString utcNowIso() {
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
}

}  // namespace velora::db
