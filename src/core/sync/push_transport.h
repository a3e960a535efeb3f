#pragma once

#include <QString>

#include <QPointer>

#include <qcoro/qcorotask.h>

#include <nlohmann/json.hpp>

#include <exception>
#include <optional>
#include <stdexcept>

namespace velora::backend {
class BackendClient;
}

namespace velora::sync {

// The backend's refusal of one upload. `code` is a SQLSTATE, a REST-layer
// code ("PGRST…"), "401" for a refused session, an HTTP status or
// "PGRST_SHAPE" for an answer that is not an object.
class PushRejected : public std::runtime_error {
public:
    PushRejected(QString code, QString message);
    const QString& code() const { return m_code; }
    const QString& message() const { return m_message; }
    // "PushRejected(<code>: <message>)"
    QString toString() const;

private:
    QString m_code;
    QString m_message;
};

// A 2xx answer of the push that cannot be read: not JSON (a proxy's or a
// captive portal's page), nested too deep or too large. The backend may or
// may not have taken the transaction; the uploader counts it like an answer
// with an unknown status.
class PushAnswerUnreadable : public std::runtime_error {
public:
    explicit PushAnswerUnreadable(QString message);
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

// The push call as the uploader sees it; the program's is
// SupabasePushTransport, tests may put a scripted one in its place.
class PushTransport {
public:
    virtual ~PushTransport() = default;
    virtual bool hasSession() const = 0;
    // One transaction through "fn_sync_push": the answer object, or a
    // PushRejected, or a transport failure (anything else).
    virtual QCoro::Task<nlohmann::ordered_json> push(nlohmann::ordered_json ops,
                                                     std::optional<QString> terminalId,
                                                     QString txnId) = 0;
};

class SupabasePushTransport : public PushTransport {
public:
    explicit SupabasePushTransport(backend::BackendClient* client);
    bool hasSession() const override;
    QCoro::Task<nlohmann::ordered_json> push(nlohmann::ordered_json ops,
                                             std::optional<QString> terminalId,
                                             QString txnId) override;

private:
    // The client the container was built with; a call still in flight after
    // it went finds it gone instead of reading freed memory.
    backend::BackendClient& client() const;
    QPointer<backend::BackendClient> m_client;
};

// A REST refusal becomes PushRejected(code, message); an account-service
// refusal PushRejected("401", message); an answer that cannot be read
// PushAnswerUnreadable; anything else stays as it is.
std::exception_ptr pushFailureFor(std::exception_ptr error);

// Whether a refusal can never succeed by being sent again.
bool isFatalRejection(const QString& code, const QString& message);

// Refusals that say "not now" rather than "never": a refused session, a
// time-out, rate limiting, the backend's own trouble and the REST layer's
// token codes. They still count towards the attempts, but quarantine only
// once the first counted failure is a day old.
bool isRetryableByCode(const QString& code);

// The table named in a refusal message (`table "x"` or `relation "x"`).
std::optional<QString> refusedTableFrom(const QString& message);

}  // namespace velora::sync
