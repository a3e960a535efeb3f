/*
 * Grades a product's stock against its reorder point and names the grade in Arabic.
 */
#include "domain/inventory/shortage_level.h"

namespace velora::shortage_level {

ShortageLevel of(std::int64_t onHandUnits, std::int64_t reorderPointUnits) {
    if (onHandUnits < 1)
        return ShortageLevel::out;
    // With a reorder point of 10, 3 pieces are low (12 > 10) and 2 critical (8). Ample stock also
    // ends as low, so callers pass only short products.
    if (4 * onHandUnits > reorderPointUnits)
        return ShortageLevel::low;
    return ShortageLevel::critical;
}

QString label(ShortageLevel level) {
    switch (level) {
        case ShortageLevel::out:
            return QStringLiteral("نافد");
        case ShortageLevel::critical:
            return QStringLiteral("حرج");
        case ShortageLevel::low:
            break;
    }
    return QStringLiteral("منخفض");
}

}  // namespace velora::shortage_level
