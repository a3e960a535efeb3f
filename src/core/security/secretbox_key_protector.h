#pragma once

#include "core/security/key_protector.h"

#include <QString>

#include <optional>

namespace velora::security {

// Linux stand-in for DPAPI: libsodium secretbox (XSalsa20-Poly1305) under a
// key derived with BLAKE2b from the machine id, the user id and the fixed
// application entropy. A sealed blob is "VKP1" + 24-byte nonce + box.
class SecretboxKeyProtector : public KeyProtector {
public:
    struct Options {
        QString machineIdPath = QStringLiteral("/etc/machine-id");
        std::optional<unsigned> userId;  // getuid() when absent
        QString entropy = defaultEntropy();
    };

    SecretboxKeyProtector();
    explicit SecretboxKeyProtector(Options options);

    QByteArray protect(const QByteArray& plain) override;
    QByteArray unprotect(const QByteArray& sealed) override;

    // The fixed 31-character application entropy.
    static QString defaultEntropy();

private:
    QByteArray deriveKey() const;

    Options m_options;
};

}  // namespace velora::security
