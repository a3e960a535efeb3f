#pragma once

#include <QByteArray>
#include <QString>

#include <stdexcept>

namespace velora::security {

// Raised when data cannot be sealed or opened: a missing machine identity, a
// blob sealed on another machine or by another user, or a damaged blob.
class KeyProtectionFailure : public std::runtime_error {
public:
    explicit KeyProtectionFailure(const QString& message)
        : std::runtime_error(message.toStdString()) {}
};

// Seals small secrets (the database key, the backend session) so that they
// open only for this user on this machine. The Windows implementation is
// DPAPI; elsewhere a secretbox under a key derived from the machine and user.
class KeyProtector {
public:
    virtual ~KeyProtector() = default;

    // Both throw KeyProtectionFailure; unprotect never returns partial data.
    virtual QByteArray protect(const QByteArray& plain) = 0;
    virtual QByteArray unprotect(const QByteArray& sealed) = 0;
};

}  // namespace velora::security
