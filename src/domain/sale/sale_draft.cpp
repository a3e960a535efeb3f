/*
 * Totals a bill and answers which overrides were granted for it. The allows methods all go through
 * one search of the grants, and differ in whether they name a product.
 */
#include "domain/sale/sale_draft.h"

namespace velora {

std::int64_t SaleDraft::subtotalIqd() const {
    std::int64_t sum = 0;
    // Quantity and price both refer to the chosen pack level, so the unit factor stays out: 2
    // units at 1,500 make 3,000 whatever they contain.
    for (const SaleDraftLine& line : lines)
        sum += line.qty * line.unitPriceIqd;
    return sum;
}

std::int64_t SaleDraft::discountIqd() const {
    std::int64_t sum = 0;
    for (const SaleDraftLine& line : lines)
        sum += line.discountIqd;
    return sum;
}

std::optional<OverrideGrant> SaleDraft::overrideFor(OverrideKind kind,
                                                    const std::optional<QString>& productId) const {
    for (const OverrideGrant& grant : overrides) {
        if (grant.kind != kind)
            continue;
        if (productId && grant.productId != productId)
            continue;
        return grant;
    }
    return std::nullopt;
}

bool SaleDraft::allowsCreditOverLimit() const {
    // No product is named, so one grant of this kind covers the bill.
    return overrideFor(OverrideKind::creditLimit).has_value();
}

bool SaleDraft::allowsDiscountOverCeiling() const {
    return overrideFor(OverrideKind::discountOverCeiling).has_value();
}

bool SaleDraft::allowsNegativeStock(const QString& productId) const {
    return overrideFor(OverrideKind::negativeStock, productId).has_value();
}

bool SaleDraft::allowsExpired(const QString& productId) const {
    return overrideFor(OverrideKind::expiredDispense, productId).has_value();
}

}  // namespace velora
