#pragma once

#include <QString>

#include <optional>

namespace velora {

// What the backend's access-token hook puts into every access token. A token
// that is absent or cannot be read counts as "hook present, no pharmacy", so
// that it leads neither to the hook-missing card nor to a pharmacy switch.
struct AccessClaims {
    bool hookPresent = true;
    std::optional<QString> pharmacyId;

    bool operator==(const AccessClaims&) const = default;

    // Reads the claims of an access token. The signature is not checked: the
    // claims only steer which screen and which database come next; the backend
    // checks the token itself on every call.
    static AccessClaims read(const std::optional<QString>& accessToken);
};

}  // namespace velora
