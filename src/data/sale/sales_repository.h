#pragma once

#include "core/database/connection.h"
#include "core/database/connection_pool.h"
#include "domain/sale/credit_position.h"
#include "domain/sale/posted_sale.h"
#include "domain/sale/sale_draft.h"
#include "domain/session/posting_gate.h"

#include <qcoro/qcorotask.h>
#include <QString>

#include <memory>

namespace velora {

class Clock;
class InventoryRepository;

// Writes a sale: one synchronised transaction from the draft to every row it
// leaves (invoice, items, stock movements, tenders, the drawer entry, the
// customer's ledger entry, the override records), so that the sale reaches
// the outbox whole or not at all.
//
// Checks, in this order; every one runs before the first row is written and a
// refusal (SaleFailure) rolls everything back, the document counter included:
//   before the transaction  empty draft; a recorded grant without a reason
//   inside it               replay of a known invoice id (answers the stored
//                           number and total, writes nothing, checks nothing
//                           more, so a retry after the shift closed still
//                           answers); the acting person holds `sell`; every
//                           grant's approver holds the grant's approval right
//                           (an unrecorded negative-stock grant, which the
//                           checkout makes for a seller without the right,
//                           needs none); the shift is open; the day is not
//                           sealed; then the number, per line allocation
//                           (expired setting, expired stock, stock, overflow
//                           batch), the plan's own refusals, the credit limit.
// Rights are read as every right-guarded write reads them (staff_rights): the
// person's own row, else the role's row, within the role's ceiling.
//
// Stock and credit are read inside the write transaction, so nothing posted by
// this device can change them between the check and the write. Database errors
// pass through unchanged.
class SalesRepository {
public:
    SalesRepository(std::shared_ptr<db::ConnectionPool> database,
                    const InventoryRepository& inventory, const Clock& clock)
        : m_database(std::move(database)), m_inventory(&inventory), m_clock(&clock) {}

    // Every stamp of the sale is one instant of the clock, taken at the call
    // (in UTC); batch expiry is judged on that instant's local day.
    QCoro::Task<PostedSale> postSale(PostingContext context, SaleDraft draft) const;

    // The customer's standing against the credit limit: the limit, the sum of
    // the customer's ledger amounts and the pharmacy's grace, in one select.
    // On a connection the caller holds (the posting's transaction) or on the
    // pool (the checkout's request).
    static CreditPosition creditPosition(db::Connection& c, const QString& customerId,
                                         const QString& pharmacyId);
    static QCoro::Task<CreditPosition> creditPosition(db::ConnectionPool& database,
                                                      QString customerId, QString pharmacyId);

private:
    std::shared_ptr<db::ConnectionPool> m_database;
    const InventoryRepository* m_inventory;
    const Clock* m_clock;
};

}  // namespace velora
