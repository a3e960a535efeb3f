/*
 * Converts a session between JSON and BackendSession. A service answer carries a relative
 * lifetime, which is added to the caller's `now`; the stored form carries the absolute expiry, so
 * reading it back needs no clock. Both readers take the tokens through requiredText, whose
 * exception leaves before a partly filled session can be returned.
 */
#include "core/backend/backend_session.h"

#include "core/backend/backend_error.h"

#include <algorithm>

namespace velora::backend {

namespace {
constexpr std::int64_t kMaxLifetimeSeconds = 24 * 3600;

// A missing key, a non-string and an empty string all fail alike. The message names the key but
// not its value, so no token leaks into it.
QString requiredText(const nlohmann::ordered_json& json, const char* key) {
    const auto it = json.find(key);
    if (it == json.end() || !it->is_string() || it->get<std::string>().empty()) {
        throw AnswerShapeError(QStringLiteral("session answer has no ") + QLatin1String(key));
    }
    return QString::fromStdString(it->get<std::string>());
}
}  // namespace

BackendSession BackendSession::fromAnswer(const nlohmann::ordered_json& answer,
                                          const QDateTime& now) {
    if (!answer.is_object()) {
        throw AnswerShapeError(QStringLiteral("session answer is not an object"));
    }
    BackendSession session;
    session.accessToken = requiredText(answer, "access_token");
    session.refreshToken = requiredText(answer, "refresh_token");
    // Read as a number of any size and clamped: a lifetime beyond a day only
    // means an earlier refresh, and no value can overflow the expiry.
    std::int64_t lifetime = 3600;
    // Without a numeric value the 3600 s default stays. 90000 becomes 86400, -5 becomes 0 (expiry
    // at `now`) and 59.9 is cut to 59. Clamping comes before the cast because casting an
    // out-of-range double is undefined.
    if (const auto it = answer.find("expires_in"); it != answer.end() && it->is_number()) {
        lifetime = static_cast<std::int64_t>(
            std::clamp(it->get<double>(), 0.0, static_cast<double>(kMaxLifetimeSeconds)));
    }
    session.expiresAt = now.toUTC().addSecs(lifetime);
    const auto user = answer.find("user");
    if (user == answer.end()) {
        throw AnswerShapeError(QStringLiteral("session answer has no user"));
    }
    session.user = BackendUser::fromJson(*user);
    return session;
}

BackendSession BackendSession::fromStored(const nlohmann::ordered_json& stored) {
    if (!stored.is_object()) {
        throw AnswerShapeError(QStringLiteral("stored session is not an object"));
    }
    BackendSession session;
    session.accessToken = requiredText(stored, "access_token");
    session.refreshToken = requiredText(stored, "refresh_token");
    session.expiresAt =
        QDateTime::fromString(requiredText(stored, "expires_at"), Qt::ISODateWithMs).toUTC();
    // fromString reports unreadable text as an invalid date, not by throwing.
    if (!session.expiresAt.isValid()) {
        throw AnswerShapeError(QStringLiteral("stored session has no valid expiry"));
    }
    // An absent user reaches fromJson as JSON null, whereas fromAnswer throws for it.
    session.user = BackendUser::fromJson(stored.value("user", nlohmann::ordered_json()));
    return session;
}

// Keys and date format must match fromStored. The tokens are in plain text here.
nlohmann::ordered_json BackendSession::toStored() const {
    return {{"access_token", accessToken.toStdString()},
            {"refresh_token", refreshToken.toStdString()},
            {"expires_at", expiresAt.toUTC().toString(Qt::ISODateWithMs).toStdString()},
            {"user", user.toJson()}};
}

QString BackendSession::toString() const {
    return QStringLiteral("BackendSession(user ") + user.id + QStringLiteral(", expires ") +
           expiresAt.toUTC().toString(Qt::ISODate) + QStringLiteral(")");
}

}  // namespace velora::backend
