/*
 * Converts an account between JSON and its struct, strict about the id and lenient about the rest:
 * an email that is missing or not text becomes an empty string, and metadata that is not an object
 * leaves the default empty object in place.
 */
#include "core/backend/backend_user.h"

#include "core/backend/backend_error.h"

namespace velora::backend {

namespace {
QString text(const nlohmann::ordered_json& json, const char* key) {
    const auto it = json.find(key);
    return it != json.end() && it->is_string() ? QString::fromStdString(it->get<std::string>())
                                               : QString();
}
}  // namespace

BackendUser BackendUser::fromJson(const nlohmann::ordered_json& json) {
    // contains() has to come before the lookup: operator[] on a const json requires the key to be
    // there.
    if (!json.is_object() || !json.contains("id") || !json["id"].is_string()) {
        throw AnswerShapeError(QStringLiteral("account answer has no user id"));
    }
    BackendUser user;
    user.id = text(json, "id");
    user.email = text(json, "email");
    if (const auto it = json.find("app_metadata"); it != json.end() && it->is_object()) {
        user.appMetadata = *it;
    }
    return user;
}

nlohmann::ordered_json BackendUser::toJson() const {
    return {
        {"id", id.toStdString()}, {"email", email.toStdString()}, {"app_metadata", appMetadata}};
}

}  // namespace velora::backend
