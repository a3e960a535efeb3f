#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace velora::standin {

// Access tokens in the JWT shape (header.payload.signature, base64url without
// padding, HS256) under a secret drawn at random for each process.
class TokenSigner {
public:
    TokenSigner();

    std::string sign(const nlohmann::ordered_json& claims) const;
    // The claims of a token whose signature holds; none otherwise. Expiry is
    // the caller's to check.
    std::optional<nlohmann::ordered_json> verify(const std::string& token) const;

    static std::string base64Url(const std::string& bytes);
    static std::optional<std::string> fromBase64Url(const std::string& text);
    static std::string randomToken(std::size_t bytes = 24);

    // The signing secret, for a stand-in that keeps its data across restarts.
    const std::string& secret() const { return m_secret; }
    void setSecret(std::string secret) { m_secret = std::move(secret); }

private:
    std::string mac(const std::string& data) const;

    std::string m_secret;
};

}  // namespace velora::standin
