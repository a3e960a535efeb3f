/*
 * Renders sign-in state changes as text, with toString() building on authChangeName().
 */
#include "core/backend/auth_state.h"

namespace velora::backend {

QString authChangeName(AuthChange change) {
    switch (change) {
        case AuthChange::initialSession:
            return QStringLiteral("initialSession");
        case AuthChange::signedIn:
            return QStringLiteral("signedIn");
        case AuthChange::tokenRefreshed:
            return QStringLiteral("tokenRefreshed");
        case AuthChange::signedOut:
            return QStringLiteral("signedOut");
    }
    // A value outside the enum gets the name of AuthStateEvent's default change.
    return QStringLiteral("initialSession");
}

// A sign-out without a session gives "AuthStateEvent(signedOut, no session)".
QString AuthStateEvent::toString() const {
    return QStringLiteral("AuthStateEvent(") + authChangeName(change) + QStringLiteral(", ") +
           (session ? session->toString() : QStringLiteral("no session")) + QStringLiteral(")");
}

}  // namespace velora::backend
