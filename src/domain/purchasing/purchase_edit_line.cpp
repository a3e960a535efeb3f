/*
 * Tells placeholder batch numbers from real ones through the shared isUnknownBatchNumber test.
 */
#include "domain/purchasing/purchase_edit_line.h"

#include "domain/sale/batch_number.h"

namespace velora {

bool PurchaseEditLine::isUnknownBatch() const {
    return isUnknownBatchNumber(batchNumber);
}

}  // namespace velora
