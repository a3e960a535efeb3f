#pragma once

#include "core/database/connection_pool.h"
#include "data/parties/voucher.h"
#include "domain/parties/party_enums.h"
#include "domain/session/posting_gate.h"

#include <qcoro/qcorotask.h>
#include <QList>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

namespace velora {

class Clock;

// Receipt and payment vouchers. A voucher is no table of its own: it is a
// numbered cash entry (cash_ledger, the drawer movement, its memo the number)
// and a party entry (party_ledger, the settlement, linked by cash_entry_id),
// written in one synchronised transaction. A posted voucher never changes: a
// note or an external number is corrected in the document edit log, and a
// void writes a reversing pair in the current shift and business date.
//
// Every write asks inside its transaction whether the actor holds its right:
// a payment (money out of the drawer) manageParties, a receipt sell, a
// correction manageParties, a void voidVoucher; without it
// SaleFailure::notPermitted. Postings and the posting check refuse with
// SaleFailure; corrections and voids with VoucherFailure.
class VoucherRepository {
public:
    VoucherRepository(std::shared_ptr<db::ConnectionPool> database, const Clock& clock)
        : m_database(std::move(database)), m_clock(&clock) {}

    // Posts the voucher `voucherId` (made once by the form): a customer gives
    // a receipt, a supplier a payment. An id already posted is answered with
    // itself, writing nothing.
    QCoro::Task<PostedVoucher> postPayment(std::int64_t amountIqd, PostingContext context,
                                           QString note, QString partyId, PartyKind partyKind,
                                           QString voucherId) const;

    // Corrects the note and, on a payment, the external number; yields the
    // number of edit rows written (0, 1 or 2).
    QCoro::Task<int> edit(PostingContext context, QString externalNo, QString note,
                          QString voucherId) const;

    // Voids the voucher with a reason of at least 3 characters.
    QCoro::Task<> voidVoucher(PostingContext context, QString voucherId, QString reason) const;

    // Newest first, at most `limit`; one direction or both.
    std::shared_ptr<db::WatchedQuery<QList<Voucher>>> watchVouchers(
        std::optional<VoucherDirection> direction, int limit = 200) const;
    // Those whose number or party name contains `text` (taken literally).
    std::shared_ptr<db::WatchedQuery<QList<Voucher>>> searchVouchers(
        const QString& text, std::optional<VoucherDirection> direction, int limit = 200) const;
    std::shared_ptr<db::WatchedQuery<VoucherTotals>> watchTotals() const;

private:
    std::shared_ptr<db::ConnectionPool> m_database;
    const Clock* m_clock;
};

}  // namespace velora
