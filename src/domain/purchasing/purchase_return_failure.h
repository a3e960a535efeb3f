#pragma once

#include <QString>

#include <stdexcept>

namespace velora {

// A refused supplier return posting, correction or void, with the one Arabic
// message the screens show unchanged.
class PurchaseReturnFailure : public std::runtime_error {
public:
    explicit PurchaseReturnFailure(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString& message() const { return m_message; }

    friend bool operator==(const PurchaseReturnFailure& a, const PurchaseReturnFailure& b) {
        return a.m_message == b.m_message;
    }

private:
    QString m_message;
};

}  // namespace velora
