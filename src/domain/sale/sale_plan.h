#pragma once

#include "domain/sale/allocation.h"
#include "domain/sale/payment_kind.h"
#include "domain/sale/sale_draft.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace velora {

// One invoice item: the part of a draft line served by one batch slice.
struct PlannedItem {
    int lineNo = 0;  // from 1, counting items across the invoice
    QString productId;
    QString productName;
    QString batchId;
    QString batchNumber;
    std::optional<QDate> expiryDate;
    std::int64_t qty = 0;  // pieces taken from the batch
    // The draft line's price of one unit of its level (a box line's box
    // price, while qty is in pieces).
    std::int64_t unitPriceIqd = 0;
    std::int64_t unitCostIqd = 0;  // the batch's cost of one piece
    std::int64_t discountIqd = 0;  // this item's share of the line discount
    std::int64_t taxIqd = 0;
    bool expired = false;
    bool oversold = false;
    // The unit columns: all present for a product with more than one pack
    // level, all absent otherwise. grossIqd is this item's share of the
    // line's quantity × unit price.
    std::optional<std::int64_t> unitFactor;
    std::optional<QString> unitName;
    std::optional<std::int64_t> grossIqd;

    // The item's value before its discount: its gross, or qty × unit price.
    std::int64_t valueIqd() const;
    std::int64_t lineTotalIqd() const { return valueIqd() - discountIqd; }

    friend bool operator==(const PlannedItem&, const PlannedItem&) = default;
};

struct PlannedTender {
    QString kind;  // "cash" or "on_account"
    std::int64_t amountIqd = 0;

    friend bool operator==(const PlannedTender&, const PlannedTender&) = default;
};

// Every line, slice, tender and cost of one sale, decided in memory and
// checked before anything is written. A plan that breaks an invariant is
// never written.
struct SalePlan {
    QString invoiceId;  // the draft's id
    QString docNo;
    QList<PlannedItem> items;
    QList<PlannedTender> tenders;
    std::int64_t subtotalIqd = 0;
    std::int64_t discountIqd = 0;
    std::int64_t taxIqd = 0;
    std::int64_t roundingIqd = 0;
    std::int64_t totalIqd = 0;
    std::int64_t paidIqd = 0;  // cash taken now
    std::int64_t cogsIqd = 0;
    PaymentKind paymentKind = PaymentKind::cash;
    std::optional<QString> customerId;

    std::int64_t unitCount() const;

    // The plan of `draft` over its lines' slices (keyed by product id), with
    // the pharmacy's cash rounding step; checked with assertBalanced. Throws
    // SaleFailure: empty_cart, amount_too_large, allocation_mismatch, negative_total,
    // credit_requires_customer, ledger_imbalance.
    static SalePlan build(const QHash<QString, QList<AllocationSlice>>& allocations,
                          std::int64_t cashRounding, const QString& docNo, const SaleDraft& draft);

    // Throws SaleFailure::imbalance with the first breached invariant, in
    // English.
    void assertBalanced() const;

    friend bool operator==(const SalePlan&, const SalePlan&) = default;
};

}  // namespace velora
