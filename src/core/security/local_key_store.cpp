/*
 * Gets the database key by making sure the folder exists, then letting DpapiKeyStore work in it
 * with the given or platform protector.
 */
#include "core/security/local_key_store.h"

#include "core/config/app_support.h"
#include "core/security/dpapi_key_store.h"
#include "core/security/platform_key_protector.h"

namespace velora::security {

QString LocalKeyStore::obtain() {
    return obtain(platformKeyProtector());
}

QString LocalKeyStore::obtain(std::shared_ptr<KeyProtector> protector) {
    const QString folder = appsupport::ensureFolder();
    return DpapiKeyStore(std::move(protector)).obtain(folder);
}

}  // namespace velora::security
