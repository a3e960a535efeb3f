#pragma once

#include "core/security/key_protector.h"

#include <memory>

namespace velora::security {

// The key protector of this platform for the current user: DPAPI on Windows,
// the secretbox stand-in elsewhere.
std::shared_ptr<KeyProtector> platformKeyProtector();

}  // namespace velora::security
