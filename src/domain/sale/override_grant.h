#pragma once

#include "domain/sale/detail_map.h"
#include "domain/staff/permission.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace velora {

// The approved exceptions a sale may carry, in this order. The first, third
// and fourth concern one product; the others the whole invoice.
enum class OverrideKind {
    expiredDispense,
    creditLimit,
    negativeStock,
    belowCost,
    discountOverCeiling
};

namespace override_kind {
// The stored name ("expired_dispense", …), as in document_overrides.kind and
// the parked bills.
QString wire(OverrideKind kind);
// The kind with this stored name; none for any other text.
std::optional<OverrideKind> fromWire(const QString& wire);
// Whether a grant of this kind names one product.
bool isPerProduct(OverrideKind kind);
// The right whose holder may approve a grant of this kind: asked at the
// counter and checked again when the sale posts.
Permission approvalRight(OverrideKind kind);
}  // namespace override_kind

// An approved exception that travels with the bill and is written to
// document_overrides when the sale posts, unless `recorded` is false (such a
// grant lets the sale through and leaves no row). A grant restored from a
// parked bill has no detail: the stored bill does not keep it.
struct OverrideGrant {
    OverrideKind kind = OverrideKind::negativeStock;
    QString approvedBy;   // profile id
    QString requestedBy;  // profile id of the person at the till
    QString why;          // "تجاوز مباشر" for a grant made at the counter
    bool recorded = true;
    std::optional<QString> productId;  // none for the invoice-wide kinds
    std::optional<DetailMap> detail;
    // The figure this approval was given for, so that a later, larger one is
    // asked again: the blocked pieces (expired dispense), the pieces oversold
    // (negative stock), the net per piece allowed (below cost), the discount
    // (over the ceiling) or the amount put on account (credit limit). None
    // (a grant restored or made elsewhere) covers nothing at the counter.
    std::optional<std::int64_t> figure;

    friend bool operator==(const OverrideGrant&, const OverrideGrant&) = default;
};

namespace override_kind {
// Whether a grant approved for `approved` still covers `current`: below cost
// approves a net per piece, so a lower one is asked again; every other kind
// approves an amount or a count, so a higher one is.
bool figureCovers(OverrideKind kind, std::int64_t approved, std::int64_t current);
}  // namespace override_kind

// The reason of a grant made at the counter by the person at the till.
inline const QString kDirectOverrideReason = QStringLiteral("تجاوز مباشر");

}  // namespace velora
