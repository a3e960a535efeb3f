#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace velora {

// The prefix of a stored batch number whose real number is not known.
inline const QString kUnknownBatchPrefix = QStringLiteral("غير معروف·");

// Whether a stored batch number is the placeholder of an unknown number.
bool isUnknownBatchNumber(const QString& batchNumber);

// A stored batch number as staff read it: a batch of unknown number shows as
// "غير معروف", any other as stored.
QString displayBatchNumber(const QString& batchNumber);
// The same, and when the batch's received time is known a batch of unknown
// number shows with its local received date: "غير معروف · وارد 2026/3/5".
QString displayBatchNumber(const QString& batchNumber, const std::optional<QDateTime>& receivedAt);

}  // namespace velora
