#pragma once

// Plain C++ (no Qt): the Windows data-protection calls live in dpapi_win.cpp,
// which is compiled without Qt.

#include <stdexcept>
#include <string>
#include <vector>

namespace velora::dpapi {

enum class Direction { Protect, Unprotect };

class DpapiError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The text of a failed protect or unprotect. The hint about another user is part
// of the text whichever call failed.
inline std::string failureMessage(const char* function, unsigned long win32Error) {
    return std::string("DPAPI ") + function + " failed (win32 error " + std::to_string(win32Error) +
           "). If this is CryptUnprotectData, the key file was created by a different Windows "
           "user or machine and cannot be recovered \xE2\x80\x94 the local database must be "
           "deleted and re-synced from scratch.";
}

// Seals or unseals `input` for the current Windows user with the application
// entropy, never prompting. Throws DpapiError with failureMessage. Windows only.
std::vector<unsigned char> crypt(const std::vector<unsigned char>& input, Direction direction);

}  // namespace velora::dpapi
