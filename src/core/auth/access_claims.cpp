/*
 * Splits a token at its dots, decodes the middle one of exactly three parts as JSON and reads the
 * pharmacy id from its app_metadata. A step that fails gives the unreadable result, true with no
 * id, while a payload without app_metadata gives false with no id.
 */
#include "core/auth/access_claims.h"

#include <QByteArray>
#include <QStringList>

#include <nlohmann/json.hpp>

namespace velora {

namespace {

// Base64 in the URL-safe alphabet, with or without "=" padding; none on any
// character outside the alphabet or a length no padding can repair.
std::optional<QByteArray> decodeUrlBase64(QByteArray text) {
    // Six characters get two "=", and eight stay as they are.
    while (text.size() % 4 != 0)
        text.append('=');
    auto result = QByteArray::fromBase64Encoding(
        text, QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!result)
        return std::nullopt;
    return *result;
}

// A missing or null entry is no error. bad is only ever set, not cleared, so one flag can serve
// several calls.
std::optional<QString> textOrNull(const nlohmann::json& object, const char* key, bool* bad) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return std::nullopt;
    if (!it->is_string()) {
        *bad = true;
        return std::nullopt;
    }
    return QString::fromStdString(it->get<std::string>());
}

}  // namespace

AccessClaims AccessClaims::read(const std::optional<QString>& accessToken) {
    const AccessClaims unreadable{true, std::nullopt};
    if (!accessToken)
        return unreadable;
    const QStringList parts = accessToken->split(QLatin1Char('.'));
    if (parts.size() != 3)
        return unreadable;
    const auto payload = decodeUrlBase64(parts[1].toLatin1());
    if (!payload)
        return unreadable;

    // nlohmann's parser refuses invalid UTF-8 as well as bad JSON.
    const nlohmann::json json =
        nlohmann::json::parse(payload->constData(), payload->constData() + payload->size(), nullptr,
                              /*allow_exceptions=*/false);
    if (json.is_discarded() || !json.is_object())
        return unreadable;

    auto meta = json.find("app_metadata");
    if (meta == json.end() || meta->is_null())
        return {false, std::nullopt};
    if (!meta->is_object())
        return unreadable;

    bool bad = false;
    auto pharmacyId = textOrNull(*meta, "pharmacy_id", &bad);
    // Only the type matters here and the text is dropped: a number as the role makes the whole
    // token unreadable.
    textOrNull(*meta, "pharmacy_role", &bad);
    if (bad)
        return unreadable;
    auto hook = meta->find("hook");
    // Any value but null counts as present, even false or an empty object.
    const bool hookPresent = hook != meta->end() && !hook->is_null();
    return {hookPresent, std::move(pharmacyId)};
}

}  // namespace velora
