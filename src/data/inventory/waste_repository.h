#pragma once

#include "core/database/connection_pool.h"
#include "domain/catalogue/pack_config.h"
#include "domain/inventory/waste_candidate.h"
#include "domain/inventory/waste_reason.h"
#include "domain/inventory/waste_record.h"
#include "domain/session/posting_gate.h"

#include <qcoro/qcorotask.h>
#include <QList>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

namespace velora {

class Clock;

namespace db {
class Row;
}

// Writing off broken, spoilt, expired or recalled stock in two steps. A
// report records one pending waste record of a batch in the reporter's
// warehouse and moves nothing; a second person then approves it (one
// 'damage_out' movement in the record's own warehouse at the cost recorded
// with the report) or rejects it (nothing moves). See WasteStatus.
//
// Refusals are WasteFailure. Reporting needs `reportWaste`; approving and
// rejecting need the second person to hold `approveWaste` and not to be the
// reporter. Reporting and approving also need an open shift on an unsealed
// business date. Every check runs inside the write.
class WasteRepository {
public:
    WasteRepository(std::shared_ptr<db::ConnectionPool> database, const Clock& clock);

    // Records a pending report of `quantity` pieces of a batch in the
    // context's warehouse; the new record's id.
    QCoro::Task<QString> report(QString batchId, PostingContext context, QString note,
                                std::int64_t quantity, WasteReason reason) const;
    // Approves a pending record for the second person `approverId` and takes
    // its quantity out of the record's warehouse. `context` is the terminal's:
    // the movement is stamped with it.
    QCoro::Task<> approve(PostingContext context, std::optional<QString> reviewNote,
                          QString recordId, QString approverId) const;
    // Rejects a pending record for the second person `approverId`, with the
    // reason in `reviewNote`.
    QCoro::Task<> reject(QString reviewNote, QString recordId, QString approverId) const;

    // Up to 40 batches of the warehouse with stock, not quarantined, matching
    // the search (name, Arabic name, batch number, part of a barcode, or an
    // alias); undated first, then by expiry and name.
    QCoro::Task<QList<WasteCandidate>> candidates(QString query, QString warehouseId) const;
    // The 300 latest records, newest first.
    std::shared_ptr<db::WatchedQuery<QList<WasteRecord>>> watchRecords() const;

    // The statement of candidates, for the benchmarks and the plan checks:
    // ?1 warehouse, ?2 the escaped search text, ?3 the limit, ?4 its alias key.
    static const char* candidatesSql();

private:
    // The on hand of a batch in a warehouse, on the write's own connection.
    static std::int64_t _onHand(db::Connection& transaction, const QString& warehouseId,
                                const QString& batchId);
    // One row of the record list.
    static WasteRecord _readRecord(const db::Row& row);
    // The pack of a row's product; none for a single level or an uneven box.
    static std::optional<PackConfig> _packOf(const db::Row& row);
    // The product name of a row: `name` trimmed, else `name_ar`, else "".
    static QString _name(const db::Row& row);
    static WasteCandidate _readCandidate(const db::Row& row);

    std::shared_ptr<db::ConnectionPool> m_database;
    const Clock* m_clock;
};

}  // namespace velora
