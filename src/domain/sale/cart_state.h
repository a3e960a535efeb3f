#pragma once

#include "domain/catalogue/catalogue_item.h"
#include "domain/catalogue/dosage_form.h"
#include "domain/catalogue/pack_config.h"
#include "domain/catalogue/pack_pricing.h"
#include "domain/sale/override_grant.h"
#include "domain/sale/payment_kind.h"
#include "domain/sale/sale_draft.h"

#include <QHash>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace velora {

// One product on the bill, at one pack level. The line keeps its own copy of
// the product's pack and prices as they were when it was made, so a later
// catalogue edit does not change a line already on the bill.
//
// Invariants kept by every operation below: qty ≥ 1, 0 ≤ discountIqd ≤ gross,
// stripsPerBox and piecesPerStrip ≥ 1.
struct CartLine {
    QString productId;
    QString productName;
    std::int64_t unitPriceIqd = 0;  // one unit at `level`
    std::int64_t qty = 0;           // units at `level`
    PackLevel level = PackLevel::strip;
    std::int64_t discountIqd = 0;
    std::int64_t stripsPerBox = 1;
    std::int64_t piecesPerStrip = 1;
    std::int64_t stripPriceIqd = 0;
    std::optional<std::int64_t> boxPriceIqd = std::nullopt;  // the product's own box price
    std::int64_t piecePriceIqd = 0;  // the piece price the line was priced with
    DosageForm dosageForm = DosageForm::tablet;
    bool requiresPrescription = false;
    bool isControlled = false;

    PackConfig pack() const;
    // Pieces in one unit of `level`.
    std::int64_t unitFactor() const;
    std::int64_t pieces() const { return qty * unitFactor(); }
    PackPricing pricing() const;
    // The unit name of `level`; none for a one-level pack.
    std::optional<QString> unitName() const;
    std::int64_t grossIqd() const { return qty * unitPriceIqd; }
    // The gross less the line's own discount.
    std::int64_t netIqd() const { return grossIqd() - discountIqd; }

    friend bool operator==(const CartLine&, const CartLine&) = default;
};

// The bill being rung up. A plain value: every operation gives a new one.
struct CartState {
    QString id;             // the bill id; the posted sale takes it as its invoice id
    QList<CartLine> lines;  // in order of first addition, one per product
    PaymentKind paymentKind = PaymentKind::cash;
    std::int64_t cashPaidIqd = 0;  // cash paid now on a credit sale
    std::optional<QString> customerId;
    std::optional<QString> customerName;
    QList<OverrideGrant> overrides;
    std::optional<QString> note;
    std::int64_t invoiceDiscountIqd = 0;

    bool isEmpty() const { return lines.isEmpty(); }
    int lineCount() const { return static_cast<int>(lines.size()); }
    // The sum of the lines' counts, each in its own unit.
    std::int64_t units() const;
    std::int64_t subtotalIqd() const;
    // The invoice discount split over the lines. Each line's weight is its
    // value after its own discount, so a line never carries more discount in
    // all than it is worth.
    std::vector<std::int64_t> discountShares() const;
    // The lines as posted: each with its share of the invoice discount added.
    QList<CartLine> postingLines() const;
    // Line discounts plus the invoice discount as split.
    std::int64_t discountIqd() const;
    std::int64_t netIqd() const { return subtotalIqd() - discountIqd(); }
    // Mixed for a credit bill with cash paid now.
    PaymentKind postingKind() const;
    bool takesCash() const;
    const CartLine* lineOf(const QString& productId) const;

    SaleDraft toDraft() const;

    friend bool operator==(const CartState&, const CartState&) = default;
};

// A fresh bill: no lines, no grants, nothing paid.
CartState freshCart(QString id, PaymentKind paymentKind = PaymentKind::cash);

// The line `addItem` would make of a catalogue item at `level` (the pack's
// default sale level when none or when the pack does not offer it).
CartLine lineFromItem(const CatalogueItem& item, std::optional<PackLevel> level, std::int64_t qty,
                      std::int64_t pieceMarginPct);

// The pure operations of the cart. A product id without a line changes no
// line; amounts below 0 become 0; a line discount never exceeds its gross.
namespace cart_ops {

// Merges `line` (its level and count) into the bill: appended when the
// product is new; otherwise added to the product's line at that line's level
// when the pieces divide, else the line turns into pieces at its piece price.
CartState add(const CartState& cart, const CartLine& line);
// The level a scan of `pieces` is added at (box, strip, piece: the first
// whose factor divides), with its count; none for 1 or fewer pieces, which
// add one unit of the default level.
std::optional<std::pair<PackLevel, std::int64_t>> scannedLevel(const PackConfig& pack,
                                                               std::int64_t pieces);
CartState setQty(const CartState& cart, const QString& productId, std::int64_t qty);
CartState setLevel(const CartState& cart, const QString& productId, PackLevel level);
CartState remove(const CartState& cart, const QString& productId);
// A removed line put back at `index` (held to the bill's length), as it was;
// the bill is unchanged while it holds a line of that product again.
CartState restore(const CartState& cart, const CartLine& line, qsizetype index);
CartState setLineDiscount(const CartState& cart, const QString& productId, std::int64_t amount);
CartState setDiscounts(const CartState& cart, const QHash<QString, std::int64_t>& lineDiscounts,
                       std::int64_t invoiceDiscount);
CartState grantOverride(const CartState& cart, const OverrideGrant& grant);

}  // namespace cart_ops

// The figures at the foot of every cart view.
struct CartTotals {
    std::int64_t subtotalIqd = 0;
    std::int64_t discountIqd = 0;
    std::int64_t roundingIqd = 0;  // the change that rounds the net to the cash step
    std::int64_t totalIqd = 0;     // the amount to take
    std::int64_t tenderedIqd = 0;  // the cash handed over

    bool isShort() const { return tenderedIqd > 0 && tenderedIqd < totalIqd; }

    friend bool operator==(const CartTotals&, const CartTotals&) = default;
};

CartTotals cartTotalsOf(const CartState& cart, std::int64_t cashStep, std::int64_t tenderedIqd);

}  // namespace velora
