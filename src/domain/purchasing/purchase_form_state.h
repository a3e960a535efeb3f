#pragma once

#include "domain/catalogue/catalogue_item.h"
#include "domain/purchasing/purchase_draft.h"
#include "domain/purchasing/unit_cost.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace velora {

// The changes a copy of the form takes; a value left out (or none) keeps the
// current one, so a supplier or a paper document once set is cleared only by
// a new form.
struct PurchaseFormChanges {
    std::optional<QString> supplierId;
    std::optional<QString> supplierName;
    std::optional<QList<PurchaseDraftLine>> lines;
    std::optional<PurchaseSettlement> settlement;
    std::optional<std::int64_t> paidIqd;
    std::optional<int> supplierDiscountPercent;
    std::optional<QString> supplierDocNo;
    std::optional<QDate> supplierDocDate;
};

// One supplier delivery (or one batch of opening stock) as it is entered, and
// every figure derived from it. Pure: nothing is cached, "today" is passed in
// where a rule needs it.
struct PurchaseFormState {
    QString draftId;  // the purchase invoice id once posted
    std::optional<QString> supplierId;
    std::optional<QString> supplierName;
    QList<PurchaseDraftLine> lines;
    PurchaseSettlement settlement = PurchaseSettlement::credit;
    bool opening = false;
    std::int64_t paidIqd = 0;
    int supplierDiscountPercent = 0;  // 0..100
    std::optional<QString> supplierDocNo;
    std::optional<QDate> supplierDocDate;
    // The date or discount box holds text that does not read: the form's
    // value is not what the box shows, so posting waits until it is put right.
    bool supplierDocDateUnread = false;
    bool supplierDiscountUnread = false;

    // A new form with a fresh draft id.
    static PurchaseFormState fresh(bool opening = false);

    PurchaseFormState copyWith(const PurchaseFormChanges& changes) const;

    std::int64_t subtotalIqd() const;
    std::int64_t lineDiscountIqd() const;
    std::int64_t supplierDiscountIqd() const;
    std::int64_t discountIqd() const { return lineDiscountIqd() + supplierDiscountIqd(); }
    std::int64_t totalIqd() const;
    std::int64_t effectivePaidIqd() const;
    std::int64_t balanceIqd() const;
    bool isEmpty() const { return lines.isEmpty(); }
    int linesWithNewPrice() const;
    int linesMissingBatch() const;
    int linesMissingExpiry() const;
    std::int64_t receivedUnits() const;
    std::int64_t bonusUnits() const;
    std::int64_t expectedRevenueIqd() const;
    std::int64_t expectedProfitIqd() const;
    std::optional<double> expectedMarginPercent() const;
    // Each line's part of the supplier discount, in line order.
    QList<std::int64_t> supplierDiscountShares() const;
    // The lines as posted: each with its share added to its discount.
    QList<PurchaseDraftLine> postingLines() const;
    // What blocks posting, in order; empty when the form may be posted.
    QStringList problems(const QDate& today) const;
    PurchaseDraft toDraft() const;

    friend bool operator==(const PurchaseFormState&, const PurchaseFormState&) = default;
};

namespace purchase_form {

// The prefix of a stand-in lot number for a line posted without one.
inline constexpr const char16_t* kUnknownBatchPrefix = u"غير معروف·";
// The namespace of those stand-ins' version-5 ids.
inline constexpr const char* kUnknownBatchNamespace = "b4c1f70e-9d32-4a58-8e61-2fa7c0d94b83";

// The first day of the same month next year: a new line's expiry until one is
// entered.
QDate defaultExpiry(const QDate& today);

// The unit cost of one unit of `level` from a quote.
std::int64_t levelCost(const std::optional<PackConfig>& pack, PackLevel level,
                       const std::optional<UnitCost>& cost);

// A new line for a catalogue item: its default buying level, one unit, the
// quote converted to that level.
PurchaseDraftLine deliveryLine(const CatalogueItem& item, const std::optional<UnitCost>& cost,
                               const std::optional<QString>& batchNumber,
                               const std::optional<QDate>& expiryDate, const QDate& today);

}  // namespace purchase_form

}  // namespace velora
