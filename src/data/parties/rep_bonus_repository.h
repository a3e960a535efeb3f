#pragma once

#include "core/database/connection.h"
#include "core/database/connection_pool.h"
#include "domain/parties/rep.h"
#include "domain/purchasing/purchase_plan.h"
#include "domain/reps/bonus_commitment.h"
#include "domain/reps/bonus_receipt_plan.h"
#include "domain/session/posting_gate.h"

#include <qcoro/qcorotask.h>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

namespace velora {

class Clock;

// What one bonus receipt posting gave: its document number (also when it had
// been posted before and nothing was written now).
struct PostedBonusReceipt {
    QString docNo;

    friend bool operator==(const PostedBonusReceipt&, const PostedBonusReceipt&) = default;
};

// The representatives' bonus commitments: goods or cash promised on a
// delivery and what has been booked against them (rep_bonus_entries, insert
// only). A commitment's progress is never stored: it is summed from its
// entries on every read, so every check below re-reads it inside its own
// transaction.
//
// The purchase posting records its promises and the free goods that settle
// open commitments through the two static writers, inside its own
// synchronised transaction, so a refusal rolls the whole purchase back. The
// other writers run their own synchronised transaction and check the actor's
// right inside it: cash received, a new expected date and a bonus receipt
// need receiveStock, a write-off writeOffRepBonus (SaleFailure::notPermitted).
// Cash received and a write-off go into the context's shift and day, which
// must still be open. Refusals are SaleFailure::imbalance with an Arabic text
// unless said otherwise.
class RepBonusRepository {
public:
    RepBonusRepository(std::shared_ptr<db::ConnectionPool> database, const Clock& clock)
        : m_database(std::move(database)), m_clock(&clock) {}

    // One commitment per promise (cash when it carries 1 dinar or more, else
    // goods), promised on the context's business date. A cash bonus handed
    // over with the delivery is booked at once as a cash_in entry, after a
    // drawer row when it goes into the drawer. Refuses nothing.
    static void writePromises(db::Connection& transaction, const PostingContext& context,
                              const QDateTime& at, const QList<PlannedBonusPromise>& promises,
                              const QString& purchaseInvoiceId,
                              const std::optional<QString>& supplierId);

    // One goods_in entry per settlement against its commitment, which must
    // exist, be an open goods commitment of the line's product and have the
    // pieces left; each is read inside the transaction, so a second line
    // against one commitment sees the first.
    static void writeSettlements(db::Connection& transaction, const PostingContext& context,
                                 const QString& purchaseInvoiceId, const QDateTime& at,
                                 const QList<PlannedBonusSettlement>& settlements);

    // Money received against a cash commitment, as the entry `entryId` (made
    // once by the dialog): an entry already written answers the retry without
    // writing again. Into the drawer (a "rep_bonus_cash_in" row) when the
    // settlement is toDrawer.
    QCoro::Task<> recordCashSettlement(std::int64_t amountIqd, QString commitmentId,
                                       PostingContext context, CashSettlement settlement,
                                       QString entryId) const;

    // Moves the expected date and appends a line to the memo's deferral
    // history; the stored date again writes nothing. Needs no open shift.
    QCoro::Task<> reschedule(QString commitmentId, QDate newDate, QString actorId) const;

    // Writes off what is left of an open commitment; a commitment already
    // closed or paid up is left as it is.
    QCoro::Task<> close(QString commitmentId, PostingContext context) const;

    // Posts free goods received against goods commitments as one purchase
    // document of the BON series with a zero total; an id already posted is
    // answered with its number, writing nothing.
    QCoro::Task<PostedBonusReceipt> postReceipt(PostingContext context, QString receiptId,
                                                QList<BonusReceiptLine> lines, Rep rep) const;

    // The cost per piece for free goods of a product: its first paid line on
    // the purchase that carried the promise, else its latest paid purchase
    // line, else its newest batch's cost (0 without a batch).
    QCoro::Task<std::int64_t> costBasisFor(QString productId,
                                           std::optional<QString> sourceInvoiceId) const;

    // The number of deferrals a memo records.
    static int deferralCount(const std::optional<QString>& memo);

    // Dated first by expected date, undated last, then by promised date.
    std::shared_ptr<db::WatchedQuery<QList<BonusCommitment>>> watchOpen() const;
    std::shared_ptr<db::WatchedQuery<QList<BonusCommitment>>> watchForRep(
        const QString& repId) const;
    QCoro::Task<QList<BonusCommitment>> openGoodsFor(QString productId) const;
    QCoro::Task<QList<BonusCommitment>> allForReport() const;

private:
    std::shared_ptr<db::ConnectionPool> m_database;
    const Clock* m_clock;
};

}  // namespace velora
