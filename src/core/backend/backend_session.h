#pragma once

#include "core/backend/backend_user.h"

#include <QDateTime>
#include <QString>

#include <nlohmann/json.hpp>

namespace velora::backend {

// A signed-in session. `expiresAt` is on the client's own clock (the moment
// of the answer plus the token's lifetime), so a skewed machine clock never
// makes a fresh token look stale. The text form never shows the tokens.
struct BackendSession {
    QString accessToken;
    QString refreshToken;
    QDateTime expiresAt;  // UTC
    BackendUser user;

    // From an account-service answer; `now` is the client's clock at the
    // answer. Throws AnswerShapeError when tokens or user are missing.
    static BackendSession fromAnswer(const nlohmann::ordered_json& answer, const QDateTime& now);
    // The stored form (what toStored wrote); throws AnswerShapeError.
    static BackendSession fromStored(const nlohmann::ordered_json& stored);
    nlohmann::ordered_json toStored() const;

    QString toString() const;
    bool operator==(const BackendSession&) const = default;
};

}  // namespace velora::backend
