#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>

namespace velora {

// One batch received on a posted purchase, as the correction dialog edits it.
// A batch bought on several lines of the purchase is one line here.
struct PurchaseEditLine {
    QString batchId;
    QString productId;
    QString name;               // the product name as written on the purchase ("" when none)
    std::int64_t quantity = 0;  // received base units over the line's unit factor, whole part
    QString unitName;           // the pack unit as written on the purchase ("" when none)
    QString batchNumber;        // as stored; may be a placeholder
    QDate expiry;               // as stored; invalid when the stored text does not read
    std::optional<QDateTime> receivedAt;

    // Whether the batch was posted without a number and holds the placeholder.
    bool isUnknownBatch() const;

    friend bool operator==(const PurchaseEditLine&, const PurchaseEditLine&) = default;
};

}  // namespace velora
