#pragma once

#include "core/security/key_protector.h"

#include <QString>

#include <memory>

namespace velora::security {

// The database key, kept in "db.key" sealed by the key protector. States: no
// key file -> (first obtain) -> key file present, read on every later obtain.
// Nothing is kept in memory, and an existing key file is never deleted or
// replaced: it may be the only way into a database holding unsent sales.
class DpapiKeyStore {
public:
    explicit DpapiKeyStore(std::shared_ptr<KeyProtector> protector);

    // The key of the key file in `folder` (which must exist), or a new key
    // whose file has been written and flushed before it is returned. Throws
    // KeyProtectionFailure when the file cannot be unsealed (another user or
    // machine, a damaged file), StateError when what it holds is not UTF-8,
    // FileSystemError when it cannot be read or written; the file is left as
    // it was and no key is returned.
    QString obtain(const QString& folder) const;

    static constexpr int kKeyLength = 24;
    // The key file's path in `folder`.
    static QString keyFile(const QString& folder);

private:
    static QString generateKey();

    std::shared_ptr<KeyProtector> m_protector;
};

}  // namespace velora::security
