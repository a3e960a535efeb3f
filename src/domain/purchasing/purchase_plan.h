#pragma once

#include "domain/purchasing/purchase_draft.h"
#include "domain/reps/cash_settlement.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace velora {

// A batch already stored under a draft line's BatchKey.
struct ExistingBatch {
    QString id;
    std::int64_t unitCostIqd = 0;  // per piece
    bool quarantined = false;

    friend bool operator==(const ExistingBatch&, const ExistingBatch&) = default;
};

// A batch the posting creates.
struct PlannedBatch {
    QString id;
    QString productId;
    QString batchNumber;           // trimmed
    QDate expiry;                  // the first day of the expiry month
    std::int64_t unitCostIqd = 0;  // per piece
    QString supplierId;            // empty for none
    QDateTime receivedAt;

    friend bool operator==(const PlannedBatch&, const PlannedBatch&) = default;
};

// One invoice line, in pieces.
struct PlannedPurchaseItem {
    QString id;
    int lineNo = 0;  // from 1, in plan order
    QString productId;
    QString productName;
    QString batchId;
    QString batchNumber;
    QDate expiry;
    std::int64_t qtyBaseUnits = 0;
    // The paper price of one unit of the entry level; 0 for free goods.
    std::int64_t unitPriceIqd = 0;
    std::int64_t unitCostIqd = 0;  // the batch's cost per piece
    std::int64_t discountIqd = 0;
    bool free = false;
    // All three present (a pack of two levels or more) or all absent.
    std::optional<std::int64_t> unitFactor;
    std::optional<QString> unitName;
    std::optional<std::int64_t> grossIqd;

    // grossIqd when present, else pieces × unit price. Throws imbalance when
    // it does not fit.
    std::int64_t gross() const;
    std::int64_t net() const;

    friend bool operator==(const PlannedPurchaseItem&, const PlannedPurchaseItem&) = default;
};

// A commitment a representative makes on this delivery: goods (pieces) or
// cash (dinars).
struct PlannedBonusPromise {
    QString repId;
    QString productId;
    std::int64_t promisedUnits = 0;                // pieces; 0 for cash
    std::int64_t cashAmountIqd = 0;                // 0 for goods
    std::optional<CashSettlement> cashSettlement;  // none for goods
    bool receivedNow = false;
    std::int64_t basisUnits = 0;  // pieces bought on the line
    std::optional<QDate> expectedBy;

    friend bool operator==(const PlannedBonusPromise&, const PlannedBonusPromise&) = default;
};

// Free pieces of this delivery that settle an open commitment.
struct PlannedBonusSettlement {
    QString commitmentId;
    std::int64_t units = 0;
    QString itemId;     // the free line carrying them
    QString productId;  // the free line's product: the commitment's own

    friend bool operator==(const PlannedBonusSettlement&, const PlannedBonusSettlement&) = default;
};

// Everything one purchase posting writes, decided in memory and checked
// before a row is written.
struct PurchasePlan {
    QString invoiceId;
    QString docNo;  // empty for an opening balance
    QString supplierId;
    QList<PlannedBatch> batches;  // new ones only
    QList<PlannedPurchaseItem> items;
    std::int64_t subtotalIqd = 0;
    std::int64_t discountIqd = 0;
    std::int64_t totalIqd = 0;
    std::int64_t paidIqd = 0;
    // The paper total less the stock value booked.
    std::int64_t costVarianceIqd = 0;
    QList<PlannedBonusPromise> promises;
    QList<PlannedBonusSettlement> settlements;
    PurchaseSettlement settlement = PurchaseSettlement::cash;
    QDateTime createdAt;
    QString businessDate;
    std::optional<QString> supplierDocNo;
    std::optional<QDate> supplierDocDate;
    int supplierDocPart = 1;

    // The stock value booked: pieces × cost per piece over the items.
    std::int64_t capitalisedIqd() const;
    // Every piece received, free and loose ones included.
    std::int64_t receivedUnits() const;

    // The plan of `draft`, with the batches already stored for its keys (a
    // key missing from `existing` is a new batch). Throws SaleFailure.
    static PurchasePlan build(const QString& businessDate, const QString& docNo,
                              const PurchaseDraft& draft, const QDateTime& createdAt,
                              const QHash<BatchKey, ExistingBatch>& existing,
                              int supplierDocPart = 1);

    // Throws SaleFailure::imbalance with the first breached invariant, in
    // English.
    void assertBalanced() const;

    friend bool operator==(const PurchasePlan&, const PurchasePlan&) = default;
};

}  // namespace velora
