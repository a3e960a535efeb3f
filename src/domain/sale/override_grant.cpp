/*
 * Maps each override kind to its stored name, its scope and the permission that approves it, and
 * decides whether an earlier approval still holds. Both name conversions read one table, so they
 * stay in step. The scope and permission rules are written out separately, so a new kind has to be
 * considered in each.
 */
#include "domain/sale/override_grant.h"

#include <array>
#include <utility>

namespace velora {

namespace override_kind {

namespace {
constexpr std::array<std::pair<OverrideKind, const char*>, 5> kOverrideKindWires{{
    {OverrideKind::expiredDispense, "expired_dispense"},
    {OverrideKind::creditLimit, "credit_limit"},
    {OverrideKind::negativeStock, "negative_stock"},
    {OverrideKind::belowCost, "below_cost"},
    {OverrideKind::discountOverCeiling, "discount_over_ceiling"},
}};
}  // namespace

QString wire(OverrideKind kind) {
    for (const auto& [value, name] : kOverrideKindWires) {
        if (value == kind)
            return QString::fromLatin1(name);
    }
    // A kind without a table row yields a null string, which `fromWire` does not turn back into a
    // kind.
    return QString();
}

std::optional<OverrideKind> fromWire(const QString& wire) {
    for (const auto& [value, name] : kOverrideKindWires) {
        if (wire == QLatin1String(name))
            return value;
    }
    return std::nullopt;
}

bool isPerProduct(OverrideKind kind) {
    return kind == OverrideKind::expiredDispense || kind == OverrideKind::negativeStock ||
           kind == OverrideKind::belowCost;
}

Permission approvalRight(OverrideKind kind) {
    switch (kind) {
        case OverrideKind::expiredDispense:
            return Permission::approveExpiredDispense;
        case OverrideKind::creditLimit:
            return Permission::approveCreditLimit;
        case OverrideKind::negativeStock:
            return Permission::approveNegativeStock;
        case OverrideKind::belowCost:
            return Permission::approveBelowCost;
        case OverrideKind::discountOverCeiling:
            return Permission::approveDiscount;
    }
    // Reached only by a value outside the five enumerators.
    return Permission::approveDiscount;
}

// Equality counts as covered. A below-cost approval at 900 per piece covers 950 but not 850; a
// discount approved at 5,000 covers 4,750 but not 5,250.
bool figureCovers(OverrideKind kind, std::int64_t approved, std::int64_t current) {
    if (kind == OverrideKind::belowCost)
        return current >= approved;
    return current <= approved;
}

}  // namespace override_kind

}  // namespace velora
