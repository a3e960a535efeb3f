#pragma once

#include "domain/catalogue/dosage_form.h"
#include "domain/catalogue/pack_config.h"
#include "domain/inventory/shortage_level.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace velora {

// An active product of one warehouse whose stock lies below its reorder
// point. Quantities are pieces; money is IQD.
struct ShortageRow {
    std::int64_t piecesPerBox = 1;    // `units_per_pack`
    std::int64_t piecesPerStrip = 1;  // `units_per_strip`
    QString productId;
    // `name` as stored when it holds anything but blanks, else `name_ar`,
    // else empty.
    QString displayName;
    DosageForm dosageForm = DosageForm::tablet;
    // In the warehouse, quarantined batches left out; may be negative.
    std::int64_t onHand = 0;
    // The product's own reorder point, or the pharmacy's floor without one.
    std::int64_t effectiveReorderPoint = 0;
    // What to order: suggestedQtyFor(effectiveReorderPoint, onHand).
    std::int64_t suggestedQty = 1;
    // Per piece, of the latest posted purchase line in any warehouse; 0 when
    // never bought.
    std::int64_t lastCostIqd = 0;
    std::int64_t defaultPriceIqd = 0;
    std::optional<std::int64_t> boxPriceIqd;
    // The supplier of that latest purchase.
    std::optional<QString> supplierId;
    std::optional<QString> supplierName;

    // Out below one piece; low while four times the pieces on hand exceed the
    // reorder point; critical between.
    ShortageLevel level() const { return shortage_level::of(onHand, effectiveReorderPoint); }
    // The pack, when the product can be bought at more than one level; none
    // for a box that is no whole number of strips and for a single level.
    std::optional<PackConfig> pack() const;

    // Three times the reorder point less what is on hand, held within
    // 1..kMaxSuggestedQty (without overflowing on any stored figures).
    static std::int64_t suggestedQtyFor(std::int64_t effectiveReorderPoint, std::int64_t onHand);
    static constexpr std::int64_t kMaxSuggestedQty = std::int64_t{1} << 30;

    friend bool operator==(const ShortageRow&, const ShortageRow&) = default;
};

}  // namespace velora
