#pragma once

#include "core/database/connection_pool.h"
#include "domain/inventory/transfer_doc.h"
#include "domain/inventory/transfer_line.h"
#include "domain/session/posting_gate.h"

#include <qcoro/qcorotask.h>
#include <QList>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace velora {

class Clock;

// Moving stock between two warehouses of the pharmacy. A transfer is one
// `stock_transfers` header and, per batch line, a 'transfer_out' leg from
// the source and a 'transfer_in' leg into the destination at the same cost,
// written in one transaction, so the goods are never in no warehouse.
// Two-step transfers of earlier versions ("sent": only the outgoing legs)
// are completed by receive.
//
// Refusals are TransferFailure. Sending and receiving need `transferStock`
// and an open shift on an unsealed business date, checked inside the write.
class TransferRepository {
public:
    // Gives the id of each new transfer (newId unless a test fixes it).
    using IdSource = std::function<QString()>;

    TransferRepository(std::shared_ptr<db::ConnectionPool> database, const Clock& clock,
                       IdSource transferIds = {});

    // Posts a transfer of `lines` from one warehouse to the other; the new
    // transfer's id. Each batch's lines together may take at most its on hand
    // in the source, read inside the write.
    QCoro::Task<QString> send(PostingContext context, QString fromWarehouseId,
                              QList<TransferLine> lines, std::optional<QString> note,
                              QString toWarehouseId) const;
    // Brings a sent transfer into its own destination, every leg whole.
    QCoro::Task<> receive(PostingContext context, QString transferId) const;

    // Up to 50 batches with stock in the warehouse, not quarantined, matching
    // the search (name, Arabic name, batch number, part of a barcode, or an
    // alias); by name, then expiry. Available is the on hand.
    QCoro::Task<QList<TransferLine>> available(QString query, QString warehouseId) const;
    // The outgoing legs of a transfer by product name.
    QCoro::Task<QList<TransferLine>> linesOf(QString transferId) const;
    // The 120 latest transfers of every warehouse and state, newest first.
    std::shared_ptr<db::WatchedQuery<QList<TransferDoc>>> watchTransfers() const;

    // The statement of available, for the benchmarks and the plan checks:
    // ?1 warehouse, ?2 the escaped search text, ?3 the limit, ?4 its alias key.
    static const char* availableSql();

private:
    // The on hand of a batch in a warehouse, on the write's own connection.
    static std::int64_t _onHand(db::Connection& transaction, const QString& warehouseId,
                                const QString& batchId);

    std::shared_ptr<db::ConnectionPool> m_database;
    const Clock* m_clock;
    IdSource m_transferIds;
};

}  // namespace velora
