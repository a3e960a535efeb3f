#pragma once

#include "domain/catalogue/pack_config.h"
#include "domain/reps/cash_settlement.h"

#include <QDate>
#include <QHashFunctions>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace velora {

// How a delivery is paid: all now from the drawer, or on the supplier's
// account (with what is paid now).
enum class PurchaseSettlement { cash, credit };

namespace purchase_settlement {
QString wire(PurchaseSettlement settlement);      // "cash", "credit"
QString toString(PurchaseSettlement settlement);  // "PurchaseSettlement.cash"
}  // namespace purchase_settlement

// A batch as a value: product, batch number trimmed and in capitals ("ab12"
// and "AB12" are one lot), and expiry month (the first day of the month; the
// day entered does not count).
struct BatchKey {
    QString productId;
    QString batchNumber;
    QDate expiry;

    static BatchKey of(const QString& productId, const QString& batchNumber, const QDate& expiry);

    // "P1/AB12/2027-03".
    QString toString() const;

    friend bool operator==(const BatchKey&, const BatchKey&) = default;
};

inline size_t qHash(const BatchKey& key, size_t seed = 0) {
    return qHashMulti(seed, key.productId, key.batchNumber, key.expiry.toJulianDay());
}

struct PurchaseDraftLine;

// The fields a line edit may change; everything left out is kept. A clearing
// flag wins over a value given for the same field.
struct PurchaseLineChanges {
    std::optional<QString> batchNumber;
    std::optional<std::int64_t> bonusQty;
    std::optional<std::int64_t> cashBonusIqd;
    std::optional<bool> cashBonusOwed;
    std::optional<CashSettlement> cashSettlement;
    std::optional<std::int64_t> discountIqd;
    std::optional<QDate> expiryDate;
    std::optional<bool> expiryEntered;
    std::optional<PackLevel> level;
    std::optional<std::int64_t> loosePieces;
    std::optional<std::int64_t> promisedBonusQty;
    std::optional<QDate> promisedExpectedBy;
    std::optional<std::int64_t> qty;
    std::optional<QString> repId;
    std::optional<bool> scanned;
    std::optional<QString> settlesCommitmentId;
    std::optional<std::int64_t> suggestedPriceIqd;
    std::optional<std::int64_t> unitCostIqd;
    bool clearPromise = false;
    bool clearRep = false;
    bool clearSettles = false;
    bool clearSuggestedPrice = false;
};

// One line of a supplier delivery as it is entered. Quantities and the unit
// cost are in units of `level`; money is whole dinars, and every division
// truncates toward zero.
struct PurchaseDraftLine {
    QString productId;
    QString productName;
    // Kept only when it offers more than one level; none counts in pieces.
    std::optional<PackConfig> pack;
    PackLevel level = PackLevel::strip;
    std::int64_t loosePieces = 0;  // opening balance only
    std::int64_t currentPriceIqd = 0;
    std::optional<std::int64_t> currentBoxPriceIqd;
    std::int64_t qtyOnHand = 0;
    bool scanned = false;
    QString batchNumber;
    // The expiry month, held as its first day. Only year and month count.
    QDate expiryDate;
    bool expiryEntered = false;
    std::int64_t qty = 0;
    std::int64_t bonusQty = 0;
    std::int64_t unitCostIqd = 0;
    std::int64_t discountIqd = 0;
    std::optional<std::int64_t> suggestedPriceIqd;
    std::optional<QString> settlesCommitmentId;
    std::int64_t promisedBonusQty = 0;
    std::optional<QString> repId;
    std::optional<QDate> promisedExpectedBy;
    std::int64_t cashBonusIqd = 0;
    CashSettlement cashSettlement = CashSettlement::offInvoice;
    bool cashBonusOwed = false;

    PurchaseDraftLine copyWith(const PurchaseLineChanges& changes) const;
    // The line re-expressed in another level of its pack.
    PurchaseDraftLine inLevel(PackLevel newLevel) const;

    std::int64_t unitFactor() const;
    bool settlesPromise() const;
    bool hasRep() const { return repId && !repId->isEmpty(); }
    std::int64_t dilutingBonusQty() const;
    std::int64_t costableQty() const;
    std::int64_t dilutedPieceCostIqd() const;
    std::int64_t dilutedUnitCostIqd() const;
    std::int64_t looseValueIqd() const;
    std::int64_t lineValueIqd() const;
    std::int64_t currentLevelPriceIqd() const;
    std::optional<std::int64_t> effectivePriceIqd() const;
    std::optional<std::int64_t> expectedRevenueIqd() const;
    std::optional<std::int64_t> expectedProfitIqd() const;
    std::optional<double> expectedMarginPercent() const;
    std::optional<std::int64_t> priceDeltaIqd() const;
    std::int64_t projectedUnitCostIqd() const;
    std::optional<QString> unitName() const;
    std::optional<QString> looseUnitName() const;

    BatchKey batchKey() const { return BatchKey::of(productId, batchNumber, expiryDate); }

    friend bool operator==(const PurchaseDraftLine&, const PurchaseDraftLine&) = default;
};

// A delivery ready to post. Its id is the id of the purchase invoice it
// becomes, which makes posting it idempotent.
struct PurchaseDraft {
    QString id;
    QString supplierId;  // empty when none is chosen
    QString supplierName;
    QList<PurchaseDraftLine> lines;
    PurchaseSettlement settlement = PurchaseSettlement::cash;
    std::int64_t paidIqd = 0;  // paid now on a credit delivery
    std::optional<QString> supplierDocNo;
    std::optional<QDate> supplierDocDate;
    bool opening = false;
    bool continuesSupplierDoc = false;

    bool isEmpty() const { return lines.isEmpty(); }
    // Every batch met again on a later line, in the order of the repeats,
    // each once.
    QList<BatchKey> duplicateBatchKeys() const;
    // The same draft, posted as a further part of its supplier document.
    PurchaseDraft continuingSupplierDoc() const;

    friend bool operator==(const PurchaseDraft&, const PurchaseDraft&) = default;
};

// One line of a posted part of a supplier document: packs with their unit
// name when the pieces make whole packs, else pieces.
struct SupplierDocLine {
    QString productName;
    std::int64_t qty = 0;
    std::optional<QString> unitName;

    friend bool operator==(const SupplierDocLine&, const SupplierDocLine&) = default;
};

// One posted invoice that is a part of a paper supplier document.
struct SupplierDocPart {
    QString docNo;
    int part = 1;
    QString businessDate;  // YYYY-MM-DD
    std::int64_t totalIqd = 0;
    QList<SupplierDocLine> lines;

    friend bool operator==(const SupplierDocPart&, const SupplierDocPart&) = default;
};

// The strip price that a box price gives: divided by the strips per box
// rounding up, then up to the next multiple of 250; 0 below 1 dinar (a box of
// 12,100 over 10 strips gives 1,250).
std::int64_t stripPriceOfBox(std::int64_t boxPriceIqd, std::int64_t stripsPerBox);

// "A-77", or "A-77 (3 أجزاء)" for a document of two parts or more.
QString supplierDocLabel(const QString& docNo, int parts);
// "A-77", or "A-77 — الجزء 2 من 3".
QString supplierDocPartLabel(const QString& docNo, int part, int parts);

}  // namespace velora
