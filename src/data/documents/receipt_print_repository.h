#pragma once

#include <qcoro/qcorotask.h>
#include <QString>

#include <memory>
#include <optional>

#include "core/database/connection_pool.h"
#include "data/documents/receipt_data.h"

namespace velora {

class Clock;

// Reads what a receipt or a voucher shows from the local database. Only
// reads; the reads of one call run one after another on reader connections,
// outside any transaction.
class ReceiptPrintRepository {
public:
    // `clock` gives the time of a voucher whose own time does not read.
    explicit ReceiptPrintRepository(std::shared_ptr<db::ConnectionPool> database,
                                    const Clock& clock);

    // The posted invoice's receipt, or none when no invoice with that id is
    // posted. Consecutive items of one product, unit and price become one
    // line with their batches joined, except on a return, which prints each
    // item with its own batch and expiry. An occurred_at that is not an
    // instant fails with ArgumentError; database errors pass unchanged.
    QCoro::Task<std::optional<ReceiptData>> load(QString invoiceId, bool isReprint = false) const;

    // The voucher of a customer payment or a supplier payment in the cash
    // ledger, with the party's running balance at it; none for any other
    // entry or none at all.
    QCoro::Task<std::optional<VoucherData>> loadVoucher(QString cashEntryId) const;

private:
    std::shared_ptr<db::ConnectionPool> m_database;
    const Clock* m_clock;
};

}  // namespace velora
