#include "domain/inventory/shortage_row.h"

namespace velora {

std::optional<PackConfig> ShortageRow::pack() const {
    return PackConfig::splitOrNull(dosageForm, piecesPerBox, piecesPerStrip);
}

std::int64_t ShortageRow::suggestedQtyFor(std::int64_t effectiveReorderPoint, std::int64_t onHand) {
    // Past these bounds the wanted quantity is above the cap anyway; inside
    // them 3 × point − onHand fits in 64 bits.
    if (effectiveReorderPoint >= kMaxSuggestedQty || onHand <= -kMaxSuggestedQty)
        return kMaxSuggestedQty;
    if (effectiveReorderPoint <= -kMaxSuggestedQty || onHand >= 3 * kMaxSuggestedQty)
        return 1;
    const std::int64_t want = 3 * effectiveReorderPoint - onHand;
    return want < 1 ? 1 : want > kMaxSuggestedQty ? kMaxSuggestedQty : want;
}

}  // namespace velora
