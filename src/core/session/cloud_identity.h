#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

namespace velora {

namespace backend {
class BackendClient;
}

// What the session needs of the backend's account service: the current
// session's access token and user id, and the arrival of a sign-in state
// change (its content is never used).
class CloudIdentity : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    virtual std::optional<QString> accessToken() const = 0;
    virtual std::optional<QString> userId() const = 0;

signals:
    // A sign-in state change: signed in, signed out, token refreshed, ...
    void changed();
    // An error of the change sequence.
    void failed(const QString& error);
};

// The identity over the backend client.
class SupabaseIdentity : public CloudIdentity {
    Q_OBJECT

public:
    explicit SupabaseIdentity(backend::BackendClient* client, QObject* parent = nullptr);
    std::optional<QString> accessToken() const override;
    std::optional<QString> userId() const override;

private:
    QPointer<backend::BackendClient> m_client;
};

}  // namespace velora
