#include "data/parties/rep_bonus_repository.h"

#include "core/database/row.h"
#include "core/utils/instant_text.h"
#include "domain/common/new_id.h"
#include "domain/purchasing/purchase_dates.h"
#include "domain/sale/sale_failure.h"

namespace velora {

namespace {

// The one SELECT every read of commitments shares; each use adds its tail.
constexpr const char* kRepBonusCommitmentSql =
    "SELECT c.id, c.rep_id, c.kind, c.supplier_id, c.source_invoice_id, c.product_id, "
    "c.promised_qty, c.promised_amount_iqd, c.basis_qty, c.basis_note, c.promised_on, "
    "c.expected_by, c.memo, c.cash_settlement, "
    "COALESCE(e.settled_qty, 0) AS settled_qty, "
    "COALESCE(e.settled_amount, 0) AS settled_amount_iqd, "
    "COALESCE(e.closed, 0) AS closed_by_decision, "
    "p.name AS product_name, p.dosage_form AS dosage_form, p.units_per_pack AS units_per_pack, "
    "p.units_per_strip AS units_per_strip, r.name AS rep_name, r.company AS rep_company, "
    "i.doc_no AS source_doc_no "
    "FROM rep_bonus_commitments c "
    "LEFT JOIN (SELECT commitment_id, "
    "SUM(qty_delta)        AS settled_qty, "
    "SUM(amount_delta_iqd) AS settled_amount, "
    "MAX(CASE WHEN entry_type IN ('write_off', 'cancel') THEN 1 ELSE 0 END) AS closed "
    "FROM rep_bonus_entries GROUP BY commitment_id) e ON e.commitment_id = c.id "
    "LEFT JOIN products p ON p.id = c.product_id "
    "LEFT JOIN reps r ON r.id = c.rep_id "
    "LEFT JOIN invoices i ON i.id = c.source_invoice_id "
    "WHERE c.id = ?";

constexpr const char* kRepBonusInsertCommitmentSql =
    "INSERT INTO rep_bonus_commitments (id, pharmacy_id, rep_id, source_invoice_id, supplier_id, "
    "kind,  product_id, promised_qty, promised_amount_iqd, cash_settlement,  basis_qty, "
    "promised_on, expected_by, created_at, created_by,  updated_at) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

constexpr const char* kRepBonusInsertEntrySql =
    "INSERT INTO rep_bonus_entries (id, pharmacy_id, commitment_id, rep_id, entry_type, "
    "qty_delta, amount_delta_iqd, doc_id, doc_line_id, cash_entry_id, occurred_at, "
    "business_date, created_at, created_by, memo) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

constexpr const char* kRepBonusDrawerSql =
    "INSERT INTO cash_ledger (id, pharmacy_id, shift_id, terminal_id, entry_type, amount_iqd,  "
    "occurred_at, business_date, created_at, created_by, memo) "
    "VALUES (?, ?, ?, ?, 'rep_bonus_cash_in', ?, ?, ?, ?, ?, ?)";

// What a settlement needs of a commitment.
struct RepBonusCommitmentState {
    QString repId;
    bool goods = true;
    std::int64_t remaining = 0;
    bool closedByDecision = false;

    bool isOpen() const { return remaining >= 1 && !closedByDecision; }
};

RepBonusCommitmentState repBonusStateOf(const db::Row& row) {
    RepBonusCommitmentState state;
    state.repId = row.get<QString>("rep_id");
    state.goods = row.get<QString>("kind") != QLatin1String("cash");
    state.remaining =
        state.goods ? row.get<std::optional<std::int64_t>>("promised_qty").value_or(0) -
                          row.get<std::int64_t>("settled_qty")
                    : row.get<std::optional<std::int64_t>>("promised_amount_iqd").value_or(0) -
                          row.get<std::int64_t>("settled_amount_iqd");
    state.closedByDecision = row.get<std::int64_t>("closed_by_decision") != 0;
    return state;
}

// The drawer row of money a representative hands over; returns its id.
QString repBonusWriteDrawerEntry(db::Connection& c, const PostingContext& context,
                                 std::int64_t amountIqd, const QString& at) {
    const QString id = newId();
    c.exec(kRepBonusDrawerSql,
           {id, context.pharmacyId, context.shiftId, context.terminalId, amountIqd, at,
            context.businessDate, at, context.actorId, QStringLiteral("بونص نقدي من مندوب")});
    return id;
}

struct RepBonusEntry {
    QString commitmentId;
    QString repId;
    const char* type = "goods_in";
    std::int64_t pieces = 0;
    std::int64_t amountIqd = 0;
    std::optional<QString> docId;
    std::optional<QString> docLineId;
    std::optional<QString> cashEntryId;
    std::optional<QString> memo;
};

void repBonusInsertEntry(db::Connection& c, const PostingContext& context, const QString& at,
                         const RepBonusEntry& e) {
    c.exec(kRepBonusInsertEntrySql,
           {newId(), context.pharmacyId, e.commitmentId, e.repId, QString::fromLatin1(e.type),
            e.pieces, e.amountIqd, e.docId, e.docLineId, e.cashEntryId, at, context.businessDate,
            at, context.actorId, e.memo});
}

}  // namespace

void RepBonusRepository::writePromises(db::Connection& c, const PostingContext& context,
                                       const QDateTime& at,
                                       const QList<PlannedBonusPromise>& promises,
                                       const QString& purchaseInvoiceId,
                                       const std::optional<QString>& supplierId) {
    const QString now = canonicalInstantText(at);
    for (const PlannedBonusPromise& promise : promises) {
        const QString id = newId();
        const bool cash = promise.cashAmountIqd >= 1;
        std::optional<QString> settlement;
        if (promise.cashSettlement)
            settlement = cash_settlement::wire(*promise.cashSettlement);
        std::optional<QString> expectedBy;
        if (promise.expectedBy && promise.expectedBy->isValid())
            expectedBy = purchase_dates::dayText(*promise.expectedBy);
        c.exec(kRepBonusInsertCommitmentSql,
               {id, context.pharmacyId, promise.repId, purchaseInvoiceId, supplierId,
                cash ? QStringLiteral("cash") : QStringLiteral("goods"),
                cash ? std::optional<QString>() : std::optional<QString>(promise.productId),
                promise.promisedUnits, promise.cashAmountIqd, settlement, promise.basisUnits,
                context.businessDate, expectedBy, now, context.actorId, now});
        if (!cash || !promise.receivedNow)
            continue;
        const CashSettlement how = promise.cashSettlement.value_or(CashSettlement::offInvoice);
        std::optional<QString> drawerId;
        if (how == CashSettlement::toDrawer)
            drawerId = repBonusWriteDrawerEntry(c, context, promise.cashAmountIqd, now);
        RepBonusEntry entry;
        entry.commitmentId = id;
        entry.repId = promise.repId;
        entry.type = "cash_in";
        entry.amountIqd = promise.cashAmountIqd;
        entry.cashEntryId = drawerId;
        entry.memo = cash_settlement::label(how);
        repBonusInsertEntry(c, context, now, entry);
    }
}

void RepBonusRepository::writeSettlements(db::Connection& c, const PostingContext& context,
                                          const QString& purchaseInvoiceId, const QDateTime& at,
                                          const QList<PlannedBonusSettlement>& settlements) {
    const QString now = canonicalInstantText(at);
    for (const PlannedBonusSettlement& settlement : settlements) {
        const auto commitment =
            c.queryOne(kRepBonusCommitmentSql, {settlement.commitmentId}, &repBonusStateOf);
        if (!commitment)
            throw SaleFailure::imbalance(QStringLiteral("الالتزام الذي يسدده هذا السطر غير موجود"));
        if (!commitment->isOpen())
            throw SaleFailure::imbalance(QStringLiteral("الالتزام مغلق ولا يقبل تسديداً"));
        if (commitment->remaining < settlement.units)
            throw SaleFailure::imbalance(QStringLiteral("باقي ") +
                                         QString::number(commitment->remaining) +
                                         QStringLiteral(" فقط على هذا الالتزام"));
        RepBonusEntry entry;
        entry.commitmentId = settlement.commitmentId;
        entry.repId = commitment->repId;
        entry.pieces = settlement.units;
        entry.docId = purchaseInvoiceId;
        entry.docLineId = settlement.itemId;
        repBonusInsertEntry(c, context, now, entry);
    }
}

}  // namespace velora
