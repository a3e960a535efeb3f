#pragma once

#include "core/security/key_protector.h"

#include <QString>

#include <memory>

namespace velora::security {

// The database key of this device: DpapiKeyStore on the application-support
// folder, which is created first when missing.
class LocalKeyStore {
public:
    // Synchronous: one tiny file, read once at start-up. Throws as
    // DpapiKeyStore::obtain, or FileSystemError when the folder cannot be made.
    static QString obtain();
    static QString obtain(std::shared_ptr<KeyProtector> protector);
};

}  // namespace velora::security
