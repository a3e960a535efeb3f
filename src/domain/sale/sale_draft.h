#pragma once

#include "domain/sale/override_grant.h"
#include "domain/sale/payment_kind.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace velora {

// One cart line as it is posted.
struct SaleDraftLine {
    QString productId;
    QString productName;            // the name at the time of sale
    std::int64_t qty = 0;           // units of the chosen pack level
    std::int64_t unitPriceIqd = 0;  // one unit of that level
    // The line's own discount plus its share of the invoice discount.
    std::int64_t discountIqd = 0;
    std::int64_t unitFactor = 1;  // pieces in one unit, at least 1
    // The level's Arabic unit name; none when the product's pack offers only
    // one level.
    std::optional<QString> unitName;

    // The base units that leave stock.
    std::int64_t pieces() const { return qty * unitFactor; }

    friend bool operator==(const SaleDraftLine&, const SaleDraftLine&) = default;
};

// The active bill at the moment of posting. Its id becomes the invoice id,
// so that posting the same bill twice is recognised. The cart keeps at most
// one line per product; everything downstream keys allocations by product.
struct SaleDraft {
    QString id;
    QList<SaleDraftLine> lines;
    PaymentKind paymentKind = PaymentKind::cash;
    // Cash paid now; non-zero only on a credit bill.
    std::int64_t cashPaidIqd = 0;
    std::optional<QString> customerId;
    std::optional<QString> customerName;  // kept as a snapshot on the invoice
    QList<OverrideGrant> overrides;
    std::optional<QString> note;

    // The sum of quantity × unit price.
    std::int64_t subtotalIqd() const;
    // The sum of the lines' discounts.
    std::int64_t discountIqd() const;
    bool isEmpty() const { return lines.isEmpty(); }

    // The first grant of `kind` (for `productId` when one is given; any
    // product's otherwise); none without one.
    std::optional<OverrideGrant> overrideFor(OverrideKind kind,
                                             const std::optional<QString>& productId = {}) const;
    bool allowsCreditOverLimit() const;
    bool allowsDiscountOverCeiling() const;
    bool allowsNegativeStock(const QString& productId) const;
    bool allowsExpired(const QString& productId) const;

    friend bool operator==(const SaleDraft&, const SaleDraft&) = default;
};

}  // namespace velora
