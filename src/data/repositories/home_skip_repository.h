#pragma once

#include "core/database/connection_pool.h"

#include <qcoro/qcorotask.h>
#include <QString>

#include <memory>

namespace velora {

// The "home_skip" row of `device_state`: whether the launcher is skipped at
// start. Read by the flag rule of the display preferences; a missing row reads
// as false. Errors of the database itself reach the caller.
class HomeSkipRepository {
public:
    static inline const QString kKey = QStringLiteral("home_skip");

    // Read once, for the start-up code.
    static QCoro::Task<bool> read(std::shared_ptr<db::ConnectionPool> db);
};

}  // namespace velora
