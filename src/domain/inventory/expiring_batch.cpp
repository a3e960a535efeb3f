/*
 * Computes a batch's search text anew on each call; case-sensitive matching needs a lower-cased
 * query.
 */
#include "domain/inventory/expiring_batch.h"

#include "domain/sale/batch_number.h"

namespace velora {

QString ExpiringBatch::searchIndex() const {
    return (productName + QLatin1Char(' ') + displayBatchNumber(batchNumber) + QLatin1Char(' ') +
            barcodes)
        .toLower();
}

}  // namespace velora
