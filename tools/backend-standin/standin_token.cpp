/*
 * Issues and checks HS256 tokens, and supplies the base64url conversions and random strings around
 * them. sign() and verify() both run mac() over the text header.payload, so a token holds only
 * under the m_secret that signed it. The constructor initialises libsodium and draws that secret
 * before either can run.
 */
#include "standin_token.h"

#include <sodium.h>

#include <stdexcept>

namespace velora::standin {

TokenSigner::TokenSigner() {
    if (sodium_init() < 0) {
        throw std::runtime_error("libsodium could not be initialised");
    }
    m_secret.resize(crypto_auth_hmacsha256_KEYBYTES);
    randombytes_buf(m_secret.data(), m_secret.size());
}

std::string TokenSigner::base64Url(const std::string& bytes) {
    const int variant = sodium_base64_VARIANT_URLSAFE_NO_PADDING;
    // The encoded length counts a terminating zero: 24 bytes give 32 characters in a 33-byte
    // buffer, and the resize below drops the extra one.
    std::string out(sodium_base64_ENCODED_LEN(bytes.size(), variant), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                      bytes.size(), variant);
    out.resize(std::char_traits<char>::length(out.c_str()));
    return out;
}

std::optional<std::string> TokenSigner::fromBase64Url(const std::string& text) {
    std::string out(text.size(), '\0');
    size_t length = 0;
    // With no ignore set and no end pointer, libsodium fails on padding, dots or other foreign
    // characters instead of stopping there.
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(),
                          text.size(), nullptr, &length, nullptr,
                          sodium_base64_VARIANT_URLSAFE_NO_PADDING) != 0) {
        return std::nullopt;
    }
    out.resize(length);
    return out;
}

std::string TokenSigner::randomToken(std::size_t bytes) {
    std::string raw(bytes, '\0');
    randombytes_buf(raw.data(), raw.size());
    return base64Url(raw);
}

std::string TokenSigner::mac(const std::string& data) const {
    std::string out(crypto_auth_hmacsha256_BYTES, '\0');
    crypto_auth_hmacsha256(reinterpret_cast<unsigned char*>(out.data()),
                           reinterpret_cast<const unsigned char*>(data.data()), data.size(),
                           reinterpret_cast<const unsigned char*>(m_secret.data()));
    return out;
}

std::string TokenSigner::sign(const nlohmann::ordered_json& claims) const {
    const nlohmann::ordered_json header = {{"alg", "HS256"}, {"typ", "JWT"}};
    const std::string body = base64Url(header.dump()) + "." + base64Url(claims.dump());
    return body + "." + base64Url(mac(body));
}

std::optional<nlohmann::ordered_json> TokenSigner::verify(const std::string& token) const {
    const auto first = token.find('.');
    const auto last = token.rfind('.');
    // Fewer than two dots cannot be a token. With more than two, the payload slice keeps a dot and
    // fails to decode.
    if (first == std::string::npos || first == last) {
        return std::nullopt;
    }
    const std::string body = token.substr(0, last);
    const auto signature = fromBase64Url(token.substr(last + 1));
    const std::string expected = mac(body);
    // Sizes are compared first because sodium_memcmp reads expected.size() bytes from both sides;
    // its time does not depend on where they differ.
    if (!signature || signature->size() != expected.size() ||
        sodium_memcmp(signature->data(), expected.data(), expected.size()) != 0) {
        return std::nullopt;
    }
    const auto payload = fromBase64Url(token.substr(first + 1, last - first - 1));
    if (!payload) {
        return std::nullopt;
    }
    // The false argument turns malformed JSON into a discarded value rather than an exception.
    auto claims = nlohmann::ordered_json::parse(*payload, nullptr, false);
    if (claims.is_discarded() || !claims.is_object()) {
        return std::nullopt;
    }
    return claims;
}

}  // namespace velora::standin
