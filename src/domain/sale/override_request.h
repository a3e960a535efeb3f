#pragma once

#include "domain/sale/allocation.h"
#include "domain/sale/batch_availability.h"
#include "domain/sale/cart_state.h"
#include "domain/sale/credit_position.h"
#include "domain/sale/detail_map.h"
#include "domain/sale/override_grant.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace velora {

// How an approval is asked for. `blocked` is only expired dispensing while
// the pharmacy forbids it (nobody may approve it); `advisory` only negative
// stock (the sale goes through without the right, unrecorded).
enum class OverrideSeverity { requiresManager, blocked, advisory };

// One approval the active bill needs before it is posted: what it is, the
// Arabic prompt, and the detail that ends up in the sale's document_overrides
// row.
struct OverrideRequest {
    OverrideKind kind = OverrideKind::negativeStock;
    QString prompt;
    OverrideSeverity severity = OverrideSeverity::requiresManager;
    std::optional<QString> productId;    // none for the invoice-wide kinds
    std::optional<QString> productName;  // likewise
    DetailMap detail;
    // What a grant made from this request approves (OverrideGrant::figure).
    std::int64_t figure = 0;

    friend bool operator==(const OverrideRequest&, const OverrideRequest&) = default;
};

// One factory per kind. Numbers in prompts are plain unless said otherwise;
// names, batch labels and months are isolated.
class OverrideRequests {
public:
    // Expired stock that could serve the line: `batch` is the one shown (the
    // product's expired batch of earliest expiry), none for "—" and `now` as
    // its last dispensable day. While the pharmacy forbids expired
    // dispensing the prompt is the setting's message and nobody may approve.
    static OverrideRequest expired(const CartLine& line,
                                   const std::optional<BatchAvailability>& batch,
                                   const QDateTime& now, std::int64_t blockedQty,
                                   bool allowedByPharmacy);
    // More pieces wanted than are on hand; worded in the pack's stock wording
    // for a pack of more than one level.
    static OverrideRequest negativeStock(const CartLine& line, std::int64_t available,
                                         std::int64_t requested);
    // `net` is what the line's pieces sell for after every discount.
    static OverrideRequest belowCost(const CartLine& line, std::int64_t unitCostIqd,
                                     std::int64_t pieces, std::int64_t netIqd);
    static OverrideRequest discountOverCeiling(std::int64_t subtotalIqd, std::int64_t discountIqd,
                                               int ceilingPct);
    // "العميل" stands for a customer without a name.
    static OverrideRequest creditLimit(const std::optional<QString>& customerName,
                                       std::int64_t balanceAfterIqd, std::int64_t limitIqd,
                                       std::int64_t onAccountIqd);
};

// The allocation's cost per piece rounded to the nearest dinar (halves away
// from zero); none when nothing is allocated.
std::optional<std::int64_t> weightedUnitCost(std::int64_t costIqd, std::int64_t allocatedQty);

// What a below-cost approval is given for: the net per piece, rounded to the
// nearest dinar (halves away from zero); `netIqd` itself without pieces.
std::int64_t belowCostFigure(std::int64_t netIqd, std::int64_t pieces);

// A discount as a share of the subtotal with at most one decimal: "0" when
// either is below 1; 1,250 of 10,000 reads "12.5", 1,000 of 10,000 "10".
QString discountPercentLabel(std::int64_t discountIqd, std::int64_t subtotalIqd);

// What the bill leaves on the customer's account: nothing for a cash bill;
// for a credit bill its total (rounded to the cash step) less the cash paid
// now, kept within 0..total.
std::int64_t onAccountIqd(const CartState& cart, std::int64_t cashStep);

// The bill's grant of `kind` (for `productId` when it names one) whose figure
// covers `figure`; null when there is none.
const OverrideGrant* coveringGrant(const QList<OverrideGrant>& grants, OverrideKind kind,
                                   const std::optional<QString>& productId, std::int64_t figure);

// Below-cost requests over the bill's posting lines, in order. A line without
// an allocation (not allocated yet) or whose product carries a covering grant
// raises none.
QList<OverrideRequest> belowCostRequestsFor(const QHash<QString, Allocation>& allocations,
                                            const CartState& cart);

// The bill's discount (line discounts and the invoice discount's shares)
// above the seller's ceiling in whole percent, unless a grant covers it.
std::optional<OverrideRequest> discountCeilingRequest(const CartState& cart, int ceilingPct);

// Putting `onAccountIqd` on the account of a customer at `position`, when it
// needs approval.
std::optional<OverrideRequest> creditLimitRequest(const CreditPosition& position,
                                                  std::int64_t onAccountIqd,
                                                  const std::optional<QString>& customerName);

// The grant a request becomes when `actor` approves it at the till: approved
// and requested by the actor, the direct reason, the request's figure, and
// as detail the request's entries followed by "product_name" (product kinds
// only) and "prompt".
OverrideGrant grantFor(const QString& actor, bool recorded, const OverrideRequest& request);

}  // namespace velora
