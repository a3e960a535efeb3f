#pragma once

#include "core/database/connection_pool.h"

#include <qcoro/qcorotask.h>
#include <QString>
#include <QStringList>

#include <memory>

namespace velora {

// One rail list of `device_state` ("rail_keys" for the desktop and tablet
// rail). Whatever is stored reads as a rail list in normal form; a missing row
// reads as the default rail. Errors of the database itself reach the caller.
class RailKeysRepository {
public:
    static inline const QString kRailKeys = QStringLiteral("rail_keys");

    // Read once, for the start-up code.
    static QCoro::Task<QStringList> read(std::shared_ptr<db::ConnectionPool> db, QString key);
};

}  // namespace velora
