#pragma once

#include <QString>

#include <nlohmann/json.hpp>

namespace velora::backend {

// The account as the account service describes it.
struct BackendUser {
    QString id;
    QString email;
    nlohmann::ordered_json appMetadata = nlohmann::ordered_json::object();

    // Throws AnswerShapeError when `json` has no text "id".
    static BackendUser fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;
    QString toString() const { return QStringLiteral("BackendUser(") + id + QStringLiteral(")"); }
    bool operator==(const BackendUser&) const = default;
};

}  // namespace velora::backend
