#pragma once

#include <QString>

#include <cstdint>
#include <stdexcept>

namespace velora {

// The refusal of a waste report or review: one Arabic message, shown as it
// is.
class WasteFailure : public std::runtime_error {
public:
    explicit WasteFailure(QString message);

    const QString& message() const { return m_message; }

    static WasteFailure quantityBelowOne();  // a report of less than one piece
    static WasteFailure batchGone();         // the reported batch is not here
    // A report above the batch's on hand in the reporting warehouse.
    static WasteFailure exceedsOnHand(std::int64_t onHand);
    static WasteFailure recordGone();       // no such record
    static WasteFailure alreadyReviewed();  // the record is no longer pending
    // An approval above what the record's warehouse now holds of the batch.
    static WasteFailure onHandShort(std::int64_t onHand);
    static WasteFailure rejectionNeedsNote();  // a rejection without a reason
    static WasteFailure selfReview();          // the reporter reviewing their own report

    friend bool operator==(const WasteFailure& a, const WasteFailure& b) {
        return a.m_message == b.m_message;
    }

private:
    QString m_message;
};

}  // namespace velora
