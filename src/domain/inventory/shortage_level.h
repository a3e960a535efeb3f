#pragma once

#include <QString>

#include <cstdint>

namespace velora {

// How short a product runs against its reorder point.
enum class ShortageLevel { out, critical, low };

namespace shortage_level {
// out below 1 piece on hand; low while four times the pieces on hand exceed
// the reorder point; critical otherwise (3 of 12 is critical, 4 of 12 low).
ShortageLevel of(std::int64_t onHandUnits, std::int64_t reorderPointUnits);
// "نافد", "حرج", "منخفض".
QString label(ShortageLevel level);
}  // namespace shortage_level

}  // namespace velora
