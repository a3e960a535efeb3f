#pragma once

#include <qcoro/qcorotask.h>

#include <memory>

#include "core/database/connection_pool.h"
#include "core/utils/clock.h"

namespace velora {

// The "show_tender_pad" row of `device_state`: whether the payment area shows
// the cash tender pad. Stored as "1" or "0"; read by normaliseShowTenderPad,
// so a missing row or any other text reads as false. Errors of the database
// itself reach the caller.
class TenderPadRepository {
public:
    static inline const QString kKey = QStringLiteral("show_tender_pad");

    TenderPadRepository(std::shared_ptr<db::ConnectionPool> db, const Clock& clock)
        : m_db(std::move(db)), m_clock(&clock) {}

    // Stores "1" or "0" with the current time (a plain write, as for the
    // display scale).
    QCoro::Task<> save(bool show) const;

    // The row, re-read after every write to `device_state`.
    std::shared_ptr<db::WatchedQuery<bool>> watch() const;

private:
    std::shared_ptr<db::ConnectionPool> m_db;
    const Clock* m_clock;
};

}  // namespace velora
