#pragma once

#include <QByteArray>

#include <memory>

namespace velora {

// Seals small secrets (the database key, the backend session) so that only
// this user on this machine can open them again. protect and unprotect are
// inverse; unprotect fails (throws StateError) for bytes sealed by another
// user or machine, or damaged bytes.
class KeyProtector {
public:
    virtual ~KeyProtector() = default;

    virtual QByteArray protect(QByteArray plain) const = 0;
    virtual QByteArray unprotect(QByteArray sealed) const = 0;

    // DPAPI on Windows, the secretbox stand-in elsewhere.
    static std::shared_ptr<const KeyProtector> forThisUser();
};

}  // namespace velora
