#pragma once

#include "core/backend/backend_session.h"

#include <QMetaType>
#include <QString>

#include <optional>

namespace velora::backend {

// Sign-in state changes, in the order the client emits them:
//   initialSession  once, after the stored session was read (or not found);
//   signedIn        a password sign-in or a sign-up that opened a session;
//   tokenRefreshed  a refresh replaced the tokens of the same user;
//   signedOut       sign-out, or a refresh the service refused for good.
enum class AuthChange { initialSession, signedIn, tokenRefreshed, signedOut };

QString authChangeName(AuthChange change);

struct AuthStateEvent {
    AuthChange change = AuthChange::initialSession;
    std::optional<BackendSession> session;

    QString toString() const;
    bool operator==(const AuthStateEvent&) const = default;
};

// The answer of a password sign-in or a sign-up. A sign-up with e-mail
// confirmation switched on opens no session; a refused one may carry no user.
struct AuthResponse {
    std::optional<BackendSession> session;
    std::optional<BackendUser> user;
};

}  // namespace velora::backend

Q_DECLARE_METATYPE(velora::backend::AuthStateEvent)
