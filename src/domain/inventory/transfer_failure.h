#pragma once

#include <QString>

#include <cstdint>
#include <stdexcept>

namespace velora {

// The refusal of a transfer: one Arabic message, shown as it is.
class TransferFailure : public std::runtime_error {
public:
    explicit TransferFailure(QString message);

    const QString& message() const { return m_message; }

    static TransferFailure sameWarehouse();         // source and destination are one
    static TransferFailure noLines();               // nothing to send
    static TransferFailure quantityBelowOne();      // a line of less than one piece
    static TransferFailure warehouseUnavailable();  // either warehouse gone or inactive
    // A batch's lines take more than the source holds of it.
    static TransferFailure exceedsOnHand(const QString& productName, std::int64_t onHand);
    static TransferFailure transferGone();     // no such transfer
    static TransferFailure alreadyReceived();  // receiving what is not waiting
    static TransferFailure noMovements();      // a sent transfer without outgoing legs

    friend bool operator==(const TransferFailure& a, const TransferFailure& b) {
        return a.m_message == b.m_message;
    }

private:
    QString m_message;
};

}  // namespace velora
