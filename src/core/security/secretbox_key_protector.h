#pragma once

#include "core/security/key_protector.h"

#include <QByteArray>
#include <QString>

namespace velora {

// The Linux stand-in for DPAPI: libsodium secretbox (XSalsa20-Poly1305) under a
// key derived from the machine id, the user id and the application entropy, so
// that bytes sealed here open only for the same user on the same machine.
// Sealed form: 24-byte nonce, then the authenticated cipher text.
class SecretboxKeyProtector : public KeyProtector {
public:
    // The binding is given explicitly, so that tests can play another machine.
    SecretboxKeyProtector(QByteArray machineId, QString userId);

    // This machine (/etc/machine-id, else /var/lib/dbus/machine-id) and the
    // effective user. Throws StateError when no machine id can be read.
    static SecretboxKeyProtector forThisMachine();

    QByteArray protect(QByteArray plain) const override;
    QByteArray unprotect(QByteArray sealed) const override;

private:
    QByteArray m_key;
};

}  // namespace velora
