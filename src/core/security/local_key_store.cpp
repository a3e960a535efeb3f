#include "core/security/local_key_store.h"

#include "core/config/app_support.h"
#include "core/security/dpapi_key_store.h"

namespace velora {

QString LocalKeyStore::obtain() {
    return obtain(KeyProtector::forThisUser());
}

QString LocalKeyStore::obtain(std::shared_ptr<const KeyProtector> protector) {
    const QString folder = appsupport::ensureFolder();
    return DpapiKeyStore(std::move(protector)).obtain(folder);
}

}  // namespace velora
