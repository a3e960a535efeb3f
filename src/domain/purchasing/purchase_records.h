#pragma once

#include "domain/catalogue/pack_config.h"
#include "domain/purchasing/unit_cost.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace velora {

// One supplier as the purchase screens offer it. Other screens build one with
// only the id and the name to choose a supplier on the form.
struct SupplierRow {
    QString id;
    QString name;
    std::optional<QString> phone = std::nullopt;
    std::optional<QString> rating = std::nullopt;  // trimmed; none when blank
    std::int64_t balanceIqd = 0;                   // positive: the pharmacy owes the supplier
    std::optional<QString> city = std::nullopt;    // trimmed; none when blank

    friend bool operator==(const SupplierRow&, const SupplierRow&) = default;
};

// A line to put on the form from elsewhere (a shortage, a cloned purchase):
// a quantity in pieces and a cost quote.
struct PurchaseLineRecord {
    QString productId;
    QString productName;
    std::optional<PackConfig> pack;
    std::int64_t qty = 0;  // pieces
    UnitCost cost;
    std::int64_t currentPriceIqd = 0;
    std::optional<std::int64_t> currentBoxPriceIqd;
    std::int64_t qtyOnHand = 0;

    friend bool operator==(const PurchaseLineRecord&, const PurchaseLineRecord&) = default;
};

// One posted purchase in the past-lists modal.
struct PastPurchase {
    QString id;
    QString docNo;
    std::optional<QString> supplierId;
    QString supplierName;  // "مذخر محذوف" without a supplier row
    QString businessDate;
    std::int64_t lineCount = 0;
    std::int64_t totalIqd = 0;

    friend bool operator==(const PastPurchase&, const PastPurchase&) = default;
};

}  // namespace velora
