#pragma once

#include "core/security/key_protector.h"

namespace velora::security {

// DPAPI for the current Windows user with the application entropy (Windows
// only; the calls themselves are in dpapi_win.cpp). Failures are
// KeyProtectionFailure with DPAPI's own text and error code.
class DpapiKeyProtector : public KeyProtector {
public:
    QByteArray protect(const QByteArray& plain) override;
    QByteArray unprotect(const QByteArray& sealed) override;
};

}  // namespace velora::security
