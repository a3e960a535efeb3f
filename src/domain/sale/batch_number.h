#pragma once

#include <QString>

namespace velora {

// The prefix of a stored batch number whose real number is not known.
inline const QString kUnknownBatchPrefix = QStringLiteral("غير معروف·");

// A stored batch number as staff read it: a batch of unknown number shows as
// "غير معروف", any other as stored.
QString displayBatchNumber(const QString& batchNumber);

}  // namespace velora
