// Windows data protection for the database key file. Plain Win32 and standard
// C++ so that it can be checked with a cross compiler on any machine.

#include "core/security/dpapi.h"

#include "core/security/app_entropy.h"

#include <windows.h>

#include <dpapi.h>
#include <wincrypt.h>

#include <cstring>

namespace velora::dpapi {

namespace {

// Frees the output buffer of a DPAPI call whatever happens to the copy.
class LocalBuffer {
public:
    explicit LocalBuffer(DATA_BLOB& blob) : m_blob(blob) {}
    ~LocalBuffer() {
        if (m_blob.pbData != nullptr) {
            LocalFree(m_blob.pbData);
            m_blob.pbData = nullptr;
        }
    }
    LocalBuffer(const LocalBuffer&) = delete;
    LocalBuffer& operator=(const LocalBuffer&) = delete;

private:
    DATA_BLOB& m_blob;
};

}  // namespace

std::vector<unsigned char> crypt(const std::vector<unsigned char>& input, Direction direction) {
    // DPAPI takes non-const pointers; both copies live until the call returns.
    std::vector<unsigned char> in(input);
    std::vector<unsigned char> entropy(kApplicationEntropy,
                                       kApplicationEntropy + sizeof(kApplicationEntropy) - 1);

    DATA_BLOB inBlob;
    inBlob.cbData = static_cast<DWORD>(in.size());
    inBlob.pbData = in.empty() ? nullptr : in.data();
    DATA_BLOB entropyBlob;
    entropyBlob.cbData = static_cast<DWORD>(entropy.size());
    entropyBlob.pbData = entropy.data();
    DATA_BLOB outBlob;
    outBlob.cbData = 0;
    outBlob.pbData = nullptr;

    const bool protect = direction == Direction::Protect;
    BOOL ok = FALSE;
    if (protect) {
        ok = CryptProtectData(&inBlob, nullptr, &entropyBlob, nullptr, nullptr,
                              CRYPTPROTECT_UI_FORBIDDEN, &outBlob);
    } else {
        ok = CryptUnprotectData(&inBlob, nullptr, &entropyBlob, nullptr, nullptr,
                                CRYPTPROTECT_UI_FORBIDDEN, &outBlob);
    }
    if (!ok) {
        const DWORD error = GetLastError();
        throw DpapiError(
            failureMessage(protect ? "CryptProtectData" : "CryptUnprotectData", error));
    }
    LocalBuffer release(outBlob);
    std::vector<unsigned char> out(outBlob.cbData);
    if (outBlob.cbData > 0) {
        std::memcpy(out.data(), outBlob.pbData, outBlob.cbData);
    }
    return out;
}

}  // namespace velora::dpapi
