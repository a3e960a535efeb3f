/*
 * Chooses the protector at compile time: DPAPI under _WIN32, secretbox otherwise. The DPAPI
 * methods differ only in the direction they pass to one shared helper, which copies bytes between
 * Qt and standard containers and turns DpapiError into KeyProtectionFailure.
 */
#include "core/security/platform_key_protector.h"

#include "core/security/dpapi.h"
#include "core/security/dpapi_key_protector.h"
#include "core/security/secretbox_key_protector.h"

#include <vector>

namespace velora::security {

#ifdef _WIN32
namespace {

QByteArray run(const QByteArray& input, dpapi::Direction direction) {
    const std::vector<unsigned char> in(input.begin(), input.end());
    try {
        const std::vector<unsigned char> out = dpapi::crypt(in, direction);
        // Built from pointer and size, so zero bytes inside the result are kept.
        return QByteArray(reinterpret_cast<const char*>(out.data()),
                          static_cast<qsizetype>(out.size()));
    } catch (const dpapi::DpapiError& error) {
        // Callers such as SealedFile promise KeyProtectionFailure, so the DPAPI type must not
        // leave this helper.
        throw KeyProtectionFailure(QString::fromUtf8(error.what()));
    }
}

}  // namespace

QByteArray DpapiKeyProtector::protect(const QByteArray& plain) {
    return run(plain, dpapi::Direction::Protect);
}

QByteArray DpapiKeyProtector::unprotect(const QByteArray& sealed) {
    return run(sealed, dpapi::Direction::Unprotect);
}

std::shared_ptr<KeyProtector> platformKeyProtector() {
    return std::make_shared<DpapiKeyProtector>();
}
#else
std::shared_ptr<KeyProtector> platformKeyProtector() {
    return std::make_shared<SecretboxKeyProtector>();
}
#endif

}  // namespace velora::security
