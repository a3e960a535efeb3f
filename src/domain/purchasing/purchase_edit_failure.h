#pragma once

#include <QString>

#include <stdexcept>

namespace velora {

// A refused correction of a posted purchase, with the one Arabic message the
// dialog shows unchanged. Nothing of a refused correction is kept.
class PurchaseEditFailure : public std::runtime_error {
public:
    explicit PurchaseEditFailure(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString& message() const { return m_message; }

    friend bool operator==(const PurchaseEditFailure& a, const PurchaseEditFailure& b) {
        return a.m_message == b.m_message;
    }

private:
    QString m_message;
};

}  // namespace velora
