#pragma once

#include "core/backend/auth_state.h"
#include "core/backend/backend_error.h"
#include "core/backend/backend_session.h"
#include "core/backend/table_query.h"
#include "core/security/key_protector.h"
#include "core/utils/clock.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QUrlQuery>

#include <qcoro/qcorotask.h>

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <vector>

class QNetworkAccessManager;

namespace velora::backend {

// The hosted backend over HTTP: its account service ("/auth/v1/") and its
// REST interface ("/rest/v1/": functions under "rpc/", tables by name).
//
// Session states and transitions (each transition emits authStateChanged):
//   unknown   --restoreSession-->           signed in | signed out (initialSession)
//   signed out --signInWithPassword/signUp--> signed in (signedIn)
//   signed in --refresh (timer or explicit)--> signed in (tokenRefreshed)
//   signed in --refresh refused by service--> signed out (signedOut)
//   signed in --signOut-->                   signed out (signedOut)
// The timer refreshes `refreshMarginMs` before expiry; a refresh that finds no
// network keeps the session and tries again after `refreshRetryMs`.
//
// Every request carries "apikey" and a bearer (the access token when signed
// in, else the anonymous key) and has a time-out that covers reading and
// parsing its answer. An answer is read up to 4 MiB (a page of select(), or
// of a call() given kPageAnswerBytes, up to 32 MiB) and parsed up to 64
// levels deep; anything beyond is an AnswerShapeError (AnswerTooLargeError
// for the length). The reply's read buffer is bounded by the same limit, so
// reading stops there. Answers of 64 KiB or more are parsed, and large request
// bodies written out, on a worker thread (offThread), never on the caller's.
// Failures are the BackendError family. The log gets method, path, status and
// duration only. The session is kept across restarts in a file sealed by a KeyProtector.
//
// Calls must have finished before the client is destroyed.
struct BackendClientOptions {
    int timeoutMs = 10000;        // every request
    int refreshMarginMs = 60000;  // refresh this long before the token expires
    int refreshRetryMs = 5000;    // after a refresh that found no network
};

class BackendClient : public QObject {
    Q_OBJECT

public:
    using Options = BackendClientOptions;

    // `protector` seals the session file (SecretboxKeyProtector when null).
    BackendClient(QString baseUrl, QString anonKey, QString sessionFolder,
                  std::shared_ptr<security::KeyProtector> protector = nullptr,
                  Clock& clock = Clock::system(), Options options = Options{},
                  QObject* parent = nullptr);
    ~BackendClient() override;

    // The file in the session folder that holds the sealed session.
    static QString sessionFileName() { return QStringLiteral("backend-session.sealed"); }

    void setTimeoutMs(int ms) { m_options.timeoutMs = ms; }
    int timeoutMs() const { return m_options.timeoutMs; }

    // Reads the stored session and emits initialSession; a stored session at
    // or near its expiry is refreshed next. Never throws.
    QCoro::Task<> restoreSession();

    QCoro::Task<AuthResponse> signInWithPassword(QString email, QString password);
    QCoro::Task<AuthResponse> signUp(QString email, QString password);
    // The session is dropped here whatever the service answers; a failure to
    // reach it is thrown afterwards so that the caller can log it.
    QCoro::Task<> signOut();
    QCoro::Task<BackendSession> refreshSession();
    QCoro::Task<BackendUser> fetchUser();

    std::optional<BackendSession> currentSession() const { return m_session; }
    std::optional<QString> userId() const;
    std::optional<QString> email() const;
    std::optional<QString> accessToken() const;
    // The last change emitted (initialSession without a session before any).
    const AuthStateEvent& authState() const { return m_state; }

    // The answer limit of a page: select(), and call() when asked for it.
    static constexpr qint64 kPageAnswerBytes = 32 * 1024 * 1024;

    // A Postgres function with named `p_` parameters; any JSON answer (null
    // for an empty one). `maxBytes`: the answer's limit, 0 for the usual one.
    QCoro::Task<nlohmann::ordered_json> call(
        QString name, nlohmann::ordered_json params = nlohmann::ordered_json::object(),
        qint64 maxBytes = 0);
    // The same for functions whose answer must be an object: anything else
    // throws AnswerShapeError "<name> returned <type>, expected an object".
    QCoro::Task<nlohmann::ordered_json> callObject(
        QString name, nlohmann::ordered_json params = nlohmann::ordered_json::object());
    // Rows of a table (a JSON array).
    QCoro::Task<nlohmann::ordered_json> select(QString table, TableQuery query = TableQuery{});
    // Inserts one row and answers it as stored, with the columns `returning`.
    QCoro::Task<nlohmann::ordered_json> insert(QString table, nlohmann::ordered_json row,
                                               QString returning = QStringLiteral("*"));
    // Updates the rows the filters match and answers them (a JSON array).
    QCoro::Task<nlohmann::ordered_json> update(QString table, nlohmann::ordered_json values,
                                               TableQuery filters);

signals:
    void authStateChanged(const velora::backend::AuthStateEvent& event);
    // Internal: a refresh in flight has settled (joined refreshes wait on it).
    void refreshSettled();

private:
    struct Answer {
        int status = 0;
        QByteArray body;
        QElapsedTimer started;  // when the request was sent
    };
    enum class Service { auth, rest };

    // One request. Call sites build it as a named local: GCC 12 mishandles
    // temporaries inside co_await operands.
    struct Request {
        QByteArray verb;
        Service service = Service::rest;
        QString path;
        QUrlQuery query;
        std::optional<nlohmann::ordered_json> body;
        std::vector<std::pair<QByteArray, QByteArray>> headers;
        std::optional<QString> bearer;  // the session's token, else the anonymous key
    };

    // `maxBytes`: the answer's limit; 0 for the usual one.
    QCoro::Task<Answer> send(Request request, qint64 maxBytes = 0);
    QCoro::Task<nlohmann::ordered_json> sendJson(Request request, qint64 maxBytes = 0);
    QCoro::Task<BackendSession> doRefresh();
    QCoro::Task<> autoRefresh();
    QCoro::Task<> ensureFresh();

    void adoptSession(BackendSession session, AuthChange change, bool store = true);
    void dropSession();
    void emitChange(AuthChange change);
    void scheduleRefresh(std::int64_t delayMs);
    QString sessionPath() const;

    QString m_baseUrl;
    QString m_anonKey;
    QString m_sessionFolder;
    std::shared_ptr<security::KeyProtector> m_protector;
    Clock& m_clock;
    Options m_options;
    QNetworkAccessManager* m_network;
    std::optional<BackendSession> m_session;
    AuthStateEvent m_state;
    std::unique_ptr<ClockTimer> m_refreshTimer;
    struct RefreshJoin {
        bool done = false;
        std::exception_ptr error;
    };
    std::shared_ptr<RefreshJoin> m_refresh;  // the refresh in flight, if any
    QCoro::Task<BackendSession> joinRefresh(std::shared_ptr<RefreshJoin> join);
};

}  // namespace velora::backend
