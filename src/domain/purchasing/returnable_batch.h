#pragma once

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>

namespace velora {

// One batch on offer for a return to its supplier, tied to the delivery it
// arrived on: the latest posted purchase that carried it.
struct ReturnableBatch {
    QString batchId;
    QString productId;
    QString productName;
    QString batchNumber;
    std::int64_t onHand = 0;    // pieces in the warehouse now; also the most a line may take
    std::int64_t unitCost = 0;  // IQD per piece on the arrival invoice's line
    QString arrivalInvoiceId;
    QString arrivalDocNo;
    QString supplierId;
    QString supplierName;
    std::int64_t alreadyReturned = 0;  // pieces on posted returns against the arrival invoice
    std::optional<QDateTime> expiry;   // local; none when the stored text does not read

    // Expired from local midnight at the start of the last day of the expiry
    // month; never without an expiry.
    bool isExpired(const QDateTime& now) const;

    friend bool operator==(const ReturnableBatch&, const ReturnableBatch&) = default;
};

// One line of a return to post: the batch and the pieces that go back.
struct PurchaseReturnLine {
    ReturnableBatch batch;
    std::int64_t qty = 0;

    friend bool operator==(const PurchaseReturnLine&, const PurchaseReturnLine&) = default;
};

namespace returnable_batch {
// A stored expiry as a local date-time: a plain date ('2026-03-01') is that
// day's local midnight, with no time zone shift; a date-time reads as ISO-8601
// (with a zone, converted to local time). None when neither reads.
std::optional<QDateTime> expiryOf(const std::optional<QString>& text);
// The expiry as a return line stores it: local date-time text with
// milliseconds ("2026-03-01T00:00:00.000"); "" without one.
QString expirySnapshot(const std::optional<QDateTime>& expiry);
}  // namespace returnable_batch

}  // namespace velora
