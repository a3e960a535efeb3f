#pragma once

#include "domain/purchasing/purchase_plan.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace velora {

// One line of free goods received against a goods commitment, as the
// receiving screen prepares it.
struct BonusReceiptLine {
    QString commitmentId;
    QString productId;
    QString productName;  // empty when the commitment has none
    std::int64_t pieces = 0;
    QString batchNumber;
    QDate expiry;                  // only the month counts
    std::int64_t unitCostIqd = 0;  // per piece, from costBasisFor
    std::int64_t owedPieces = 0;   // the commitment's remaining

    friend bool operator==(const BonusReceiptLine&, const BonusReceiptLine&) = default;
};

// One goods_in entry a receipt writes.
struct PlannedBonusEntry {
    QString id;
    QString commitmentId;
    QString repId;
    std::int64_t pieces = 0;
    QString itemId;

    friend bool operator==(const PlannedBonusEntry&, const PlannedBonusEntry&) = default;
};

// A lot number as purchasing stores it: trimmed and in capitals, so one lot
// typed two ways is one batch.
QString bonusLotNumber(const QString& text);

// A bonus receipt decided in memory: a purchase document whose lines cost
// nothing, whose goods go into stock at their cost basis (the negative cost
// variance is the value put into stock), and whose entries settle the
// commitments. Refusals are SaleFailure::imbalance with English texts.
struct BonusReceiptPlan {
    QString receiptId;  // the invoice id too
    QString docNo;
    QString repId;
    std::optional<QString> supplierId;  // always none
    QList<PlannedBatch> newBatches;
    QList<PlannedPurchaseItem> items;
    QList<PlannedBonusEntry> entries;
    std::int64_t costVarianceIqd = 0;
    QDateTime createdAt;  // UTC
    QString businessDate;
    std::optional<QString> note;  // always none

    std::int64_t capitalisedIqd() const;
    std::int64_t receivedUnits() const;
    std::int64_t totalIqd() const { return 0; }

    static BonusReceiptPlan build(const QString& businessDate, const QString& docNo,
                                  const QString& receiptId, const QList<BonusReceiptLine>& lines,
                                  const QDateTime& createdAt, const QString& repId,
                                  const QHash<BatchKey, ExistingBatch>& existing);

    void assertBalanced() const;

    friend bool operator==(const BonusReceiptPlan&, const BonusReceiptPlan&) = default;
};

// Why a received sample must be refused for its expiry ("انتهت صلاحيتها", or
// the short-expiry text when fewer than `minimumDays` are left), else none.
// The expiry is a month: the sample is good to that month's last day.
std::optional<QString> bonusSampleRefusal(const QDate& expiry, std::int64_t minimumDays,
                                          const QDate& today);

}  // namespace velora
