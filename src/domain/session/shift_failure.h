#pragma once

#include <QString>

#include <stdexcept>

namespace velora {

// The refusal of a shift operation: a snake-case code and the Arabic message
// the screens show unchanged. Its what() is "ShiftFailure(code): message".
class ShiftFailure : public std::runtime_error {
public:
    ShiftFailure(QString code, QString message);

    const QString& code() const { return m_code; }
    const QString& message() const { return m_message; }
    QString toString() const;

    static ShiftFailure negativeFloat();
    static ShiftFailure alreadyOpen();
    static ShiftFailure dayClosed();
    static ShiftFailure notPositive();
    static ShiftFailure noReason();
    static ShiftFailure notOpen();
    static ShiftFailure overdrawn();
    static ShiftFailure negativeCount();
    static ShiftFailure notReady();
    static ShiftFailure dataDiverged();
    // Cash moved into a business date that has been sealed.
    static ShiftFailure daySealed();
    // The person lacks the permission whose Arabic label is given.
    static ShiftFailure notAllowed(const QString& permissionLabel);
    // Anything that is not a refusal (the database, the verifier).
    static ShiftFailure unexpected();

    bool operator==(const ShiftFailure& other) const {
        return m_code == other.m_code && m_message == other.m_message;
    }

private:
    QString m_code;
    QString m_message;
};

}  // namespace velora
