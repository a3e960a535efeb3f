/*
 * Seals and opens byte arrays through whichever protection the build target offers. On Windows
 * both directions share one helper that calls dpapi::crypt and rethrows DpapiError as StateError,
 * so callers see one error type. In other builds the factory returns a SecretboxKeyProtector made
 * for this machine.
 */
#include "core/security/key_protector.h"

#include "core/security/dpapi.h"
#include "core/security/dpapi_key_protector.h"
#include "core/security/secretbox_key_protector.h"
#include "core/utils/errors.h"

#include <vector>

namespace velora {

#ifdef _WIN32
namespace {

QByteArray run(const QByteArray& input, dpapi::Direction direction) {
    std::vector<unsigned char> in(input.begin(), input.end());
    try {
        const std::vector<unsigned char> out = dpapi::crypt(in, direction);
        // The explicit length matters: sealed bytes may contain zeros, which a plain C-string
        // conversion would treat as the end.
        return QByteArray(reinterpret_cast<const char*>(out.data()),
                          static_cast<qsizetype>(out.size()));
    } catch (const dpapi::DpapiError& error) {
        throw StateError(std::string(error.what()));
    }
}

}  // namespace

QByteArray DpapiKeyProtector::protect(QByteArray plain) const {
    return run(plain, dpapi::Direction::Protect);
}

QByteArray DpapiKeyProtector::unprotect(QByteArray sealed) const {
    return run(sealed, dpapi::Direction::Unprotect);
}

std::shared_ptr<const KeyProtector> KeyProtector::forThisUser() {
    return std::make_shared<DpapiKeyProtector>();
}
#else
std::shared_ptr<const KeyProtector> KeyProtector::forThisUser() {
    return std::make_shared<SecretboxKeyProtector>(SecretboxKeyProtector::forThisMachine());
}
#endif

}  // namespace velora
