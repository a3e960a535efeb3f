#pragma once

#include "core/security/key_protector.h"

namespace velora {

// DPAPI for the current Windows user with the application entropy (Windows
// only; the calls themselves are in dpapi_win.cpp).
class DpapiKeyProtector : public KeyProtector {
public:
    QByteArray protect(QByteArray plain) const override;
    QByteArray unprotect(QByteArray sealed) const override;
};

}  // namespace velora
