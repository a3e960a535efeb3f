/*
 * Adapts the backend client to CloudIdentity, forwarding its state changes without their content.
 */
#include "core/session/cloud_identity.h"

#include "core/backend/backend_client.h"

namespace velora {

SupabaseIdentity::SupabaseIdentity(backend::BackendClient* client, QObject* parent)
    : CloudIdentity(parent), m_client(client) {
    if (client) {
        connect(client, &backend::BackendClient::authStateChanged, this,
                [this](const backend::AuthStateEvent&) { emit changed(); });
    }
}

std::optional<QString> SupabaseIdentity::accessToken() const {
    // The QPointer is null without a client or once the client is destroyed, and both cases read
    // as signed out.
    return m_client ? m_client->accessToken() : std::nullopt;
}

std::optional<QString> SupabaseIdentity::userId() const {
    return m_client ? m_client->userId() : std::nullopt;
}

}  // namespace velora
