/*
 * Tells whether a sheet row holds nothing to import; isBlank() stops at the first cell with more
 * than white space, and rowNumber plays no part.
 */
#include "domain/catalogue/catalogue_import/import_row.h"

namespace velora {

bool ImportRow::isBlank() const {
    for (const auto* cell :
         {&tradeName, &barcodes, &scientificName, &strength, &dosageForm, &category, &manufacturer,
          &salePrice, &shortageLevel, &expiryAlertDays, &storage, &prescription, &controlled,
          &notes, &otherNames, &purchasePrice, &stripsPerBox}) {
        if (*cell && !(*cell)->trimmed().isEmpty())
            return false;
    }
    return true;
}

}  // namespace velora
