#pragma once

#include "core/database/connection.h"
#include "core/database/connection_pool.h"
#include "domain/sale/payment_kind.h"
#include "domain/sale/return_draft.h"
#include "domain/session/posting_gate.h"

#include <qcoro/qcorotask.h>
#include <QList>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

namespace velora {

class Clock;

// A posted document found by its number (the scanner's way into a receipt).
struct PostedDocRef {
    QString docNo;
    QString invoiceId;

    friend bool operator==(const PostedDocRef&, const PostedDocRef&) = default;
};

// Customer returns against posted sales.
//
// postSaleReturn writes one return in one synchronised transaction: the
// return document, one line and one stock movement back into the sold batch
// per returned line, its tenders, the drawer entry for the cash part and the
// customer's ledger entry for the account part. It is booked on the shift
// and business date of the posting context, not on the sale's.
//
// Checks, in this order, every one before the first row is written (a
// refusal rolls everything back, the document counter included):
//   before the transaction  an empty draft; a reason of two characters or
//                           fewer once trimmed
//   inside it               replay of a known return id (answers the stored
//                           return, checks and writes nothing more); the
//                           acting person holds `returnSale`; the shift is
//                           open; the day is not sealed; the parent is a
//                           posted sale; a refund on account needs the sale's
//                           customer; every line is a line of the sale and
//                           asks no more than its remaining pieces.
// Every amount (the lines' shares, the return's part of the sale's cash
// rounding, the refund split) is computed from the sale's lines and returns as
// read inside the transaction, never from what the sheet read when it opened:
// the figures posted are the figures checked.
class ReturnsRepository {
public:
    ReturnsRepository(std::shared_ptr<db::ConnectionPool> database, const Clock& clock)
        : m_database(std::move(database)), m_clock(&clock) {}

    // A posted document of any type with exactly this number; none otherwise.
    QCoro::Task<std::optional<PostedDocRef>> findPostedByDocNo(QString docNo) const;

    // The document's lines in line order with the pieces posted returns gave
    // back of each.
    QCoro::Task<QList<ReturnableLine>> returnableLines(QString invoiceId) const;
    static QList<ReturnableLine> returnableLines(db::Connection& tx, const QString& invoiceId);

    // What a return's part of the sale's rounding is prorated over, as the
    // posting reads it; all 0 for a document that is not a posted sale.
    QCoro::Task<ReturnRoundingBasis> roundingBasis(QString saleId) const;
    static ReturnRoundingBasis roundingBasis(db::Connection& tx, const QString& saleId);

    // How a refund of `refundIqd` against the sale is paid (see RefundSplit).
    QCoro::Task<RefundSplit> refundSplit(QString saleId, std::int64_t refundIqd,
                                         PaymentKind refundKind) const;
    static RefundSplit refundSplit(db::Connection& tx, const QString& saleId,
                                   std::int64_t refundIqd, PaymentKind refundKind);

    // The posting time is one instant of the clock, taken at the call.
    QCoro::Task<PostedReturn> postSaleReturn(PostingContext context, ReturnDraft draft) const;

private:
    std::shared_ptr<db::ConnectionPool> m_database;
    const Clock* m_clock;
};

}  // namespace velora
