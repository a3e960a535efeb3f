#include "domain/sale/batch_number.h"

namespace velora {

QString displayBatchNumber(const QString& batchNumber) {
    if (batchNumber.startsWith(kUnknownBatchPrefix)) {
        return QStringLiteral("غير معروف");
    }
    return batchNumber;
}

}  // namespace velora
