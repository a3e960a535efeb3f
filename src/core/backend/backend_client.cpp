#include "core/backend/backend_client.h"

#include "core/security/sealed_file.h"
#include "core/security/secretbox_key_protector.h"
#include "core/utils/async.h"
#include "core/utils/logger.h"
#include "core/utils/off_thread.h"

#include <QDir>
#include <QElapsedTimer>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>

#include <qcoro/qcoronetworkreply.h>
#include <qcoro/qcorosignal.h>

namespace velora::backend {

namespace {
using json = nlohmann::ordered_json;

const Logger& backendClientLog() {
    static const Logger logger(QStringLiteral("backend"));
    return logger;
}

void requireName(const QString& name) {
    static const QRegularExpression identifier(QStringLiteral("^[a-z_][a-z0-9_]*$"));
    if (!identifier.match(name).hasMatch()) {
        throw std::invalid_argument("not a backend name: " + name.toStdString());
    }
}

// Answers nest a few levels at most. A deeper one is hostile or broken, and
// refusing it while parsing keeps every later copy, dump and destruction of
// the value (all recursive) far from the end of the stack.
constexpr int kMaxAnswerDepth = 64;
// Every answer but a page of the pull, while it is read.
constexpr qint64 kMaxAnswerBytes = 4 * 1024 * 1024;
// A page of a table or of the pull.
constexpr qint64 kMaxPageBytes = BackendClient::kPageAnswerBytes;
// Answers from this size on are parsed on a worker thread; smaller ones
// parse in well under a millisecond, less than the hand-over costs.
constexpr qsizetype kOffThreadParseBytes = 64 * 1024;
// Request bodies of more values than this are written out on a worker.
constexpr int kOffThreadDumpValues = 4096;
// Mostly ten seconds of refresh margin; a token that lives shorter than the
// margin is refreshed halfway through its life, never sooner than this.
constexpr qint64 kMinRefreshDelayMs = 10000;

struct ParseTimedOut {};

// A text member; a value of another kind is named by its type, never
// serialised (the body comes from outside).
QString backendClientTextOf(const json& body, const char* key) {
    const auto it = body.find(key);
    if (it == body.end() || it->is_null()) {
        return {};
    }
    if (it->is_string()) {
        return QString::fromStdString(it->get<std::string>());
    }
    return it->is_structured() ? QString::fromLatin1(it->type_name())
                               : QString::fromStdString(it->dump());
}

// Whether `value` holds more values than `budget` (counted no further).
bool hasMoreValuesThan(const json& value, int& budget) {
    if (--budget < 0) {
        return true;
    }
    if (value.is_structured()) {
        for (const json& child : value) {
            if (hasMoreValuesThan(child, budget)) {
                return true;
            }
        }
    }
    return false;
}

// The deepest nesting of arrays and objects in a JSON text, read without
// parsing it; stops counting once `limit` is passed.
int nestingDepth(const QByteArray& text, int limit) {
    int depth = 0;
    int deepest = 0;
    bool inString = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
            if (deepest > limit) {
                break;
            }
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return deepest;
}

// Parses an answer; discarded when it is not JSON. Throws AnswerShapeError
// for one nested deeper than kMaxAnswerDepth (checked before the parse
// builds anything), and ParseTimedOut when `started` shows more than
// `budgetMs` once it is read: the request's time-out covers the parse too.
json parseBody(const QByteArray& body, const QElapsedTimer* started = nullptr,
               qint64 budgetMs = 0) {
    if (body.trimmed().isEmpty()) {
        return json();
    }
    if (nestingDepth(body, kMaxAnswerDepth) > kMaxAnswerDepth) {
        throw AnswerShapeError(
            QStringLiteral("answer nested deeper than %1 levels").arg(kMaxAnswerDepth));
    }
    json parsed = json::parse(body.constBegin(), body.constEnd(), nullptr, false);
    if (started && started->elapsed() > budgetMs) {
        throw ParseTimedOut{};
    }
    return parsed;
}

// The body of a refusal: what cannot be read gives the generic message.
json refusalBody(const QByteArray& raw) {
    try {
        return parseBody(raw);
    } catch (const AnswerShapeError&) {
        return json();
    }
}

// The account service answers refusals as {code, error_code, msg} or, in its
// older form, {error, error_description}.
AuthError authErrorFrom(int status, const QByteArray& raw) {
    const json body = refusalBody(raw);
    QString code;
    QString message;
    if (body.is_object()) {
        code = backendClientTextOf(body, "error_code");
        if (code.isEmpty()) {
            code = backendClientTextOf(body, "error");
        }
        message = backendClientTextOf(body, "msg");
        if (message.isEmpty()) {
            message = backendClientTextOf(body, "error_description");
        }
        if (message.isEmpty()) {
            message = backendClientTextOf(body, "message");
        }
    }
    if (message.isEmpty()) {
        message = QStringLiteral("account service answered HTTP ") + QString::number(status);
    }
    return AuthError(code, message, status);
}

RestError restErrorFrom(int status, const QByteArray& raw) {
    const json body = refusalBody(raw);
    QString code;
    QString message;
    QString details;
    QString hint;
    if (body.is_object()) {
        code = backendClientTextOf(body, "code");
        message = backendClientTextOf(body, "message");
        details = backendClientTextOf(body, "details");
        hint = backendClientTextOf(body, "hint");
    }
    if (code.isEmpty()) {
        code = QString::number(status);
    }
    if (message.isEmpty()) {
        message = QStringLiteral("REST interface answered HTTP ") + QString::number(status);
    }
    return RestError(code, message, details, hint, status);
}

QString errorName(QNetworkReply::NetworkError error) {
    const char* key = QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(error);
    return key ? QString::fromLatin1(key) : QString::number(int(error));
}

QString backendClientTypeName(const json& value) {
    return QString::fromLatin1(value.type_name());
}
}  // namespace

BackendClient::BackendClient(QString baseUrl, QString anonKey, QString sessionFolder,
                             std::shared_ptr<security::KeyProtector> protector, Clock& clock,
                             Options options, QObject* parent)
    : QObject(parent),
      m_baseUrl(std::move(baseUrl)),
      m_anonKey(std::move(anonKey)),
      m_sessionFolder(std::move(sessionFolder)),
      m_protector(protector ? std::move(protector)
                            : std::make_shared<security::SecretboxKeyProtector>()),
      m_clock(clock),
      m_options(options),
      m_network(new QNetworkAccessManager(this)) {
    while (m_baseUrl.endsWith(QLatin1Char('/'))) {
        m_baseUrl.chop(1);
    }
    qRegisterMetaType<velora::backend::AuthStateEvent>();
}

BackendClient::~BackendClient() {
    // A call still in flight ends here as cancelled rather than waiting for
    // ever on a reply the network manager is about to delete: its caller
    // resumes, while every member is still alive, and its frame is freed.
    const auto replies = m_network->findChildren<QNetworkReply*>();
    for (const QPointer<QNetworkReply> reply : replies) {
        if (reply && reply->isRunning()) {
            reply->abort();
        }
    }
}

QString BackendClient::sessionPath() const {
    return QDir(m_sessionFolder).filePath(sessionFileName());
}

std::optional<QString> BackendClient::userId() const {
    return m_session ? std::optional(m_session->user.id) : std::nullopt;
}
std::optional<QString> BackendClient::email() const {
    return m_session ? std::optional(m_session->user.email) : std::nullopt;
}
std::optional<QString> BackendClient::accessToken() const {
    return m_session ? std::optional(m_session->accessToken) : std::nullopt;
}

// ---- transport -------------------------------------------------------------

QCoro::Task<BackendClient::Answer> BackendClient::send(Request request, qint64 maxBytes) {
    const QByteArray verb = request.verb;
    const Service service = request.service;
    const QString path = request.path;
    const QUrlQuery query = request.query;
    std::optional<nlohmann::ordered_json> body = std::move(request.body);
    const std::optional<QString> bearer = request.bearer;
    const QString fullPath =
        (service == Service::auth ? QStringLiteral("/auth/v1/") : QStringLiteral("/rest/v1/")) +
        path;
    QUrl url(m_baseUrl + fullPath);
    if (!query.isEmpty()) {
        url.setQuery(query);
    }
    QNetworkRequest http(url);
    http.setRawHeader("apikey", m_anonKey.toUtf8());
    const QString token = bearer.value_or(m_session ? m_session->accessToken : m_anonKey);
    http.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    http.setRawHeader("Accept", "application/json");
    http.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                      QNetworkRequest::ManualRedirectPolicy);
    QByteArray payload;
    const bool hasBody = body.has_value();
    if (hasBody) {
        http.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        int budget = kOffThreadDumpValues;
        if (hasMoreValuesThan(*body, budget)) {
            // A large upload is written out, and freed, on a worker thread.
            const QPointer<BackendClient> alive(this);
            auto dumping = offThread(
                [all = std::move(*body)] { return QByteArray::fromStdString(all.dump()); });
            payload = co_await std::move(dumping);
            if (!alive) {
                // The client went while the body was written: nothing was sent.
                throw OfflineError(QString::fromLatin1(verb) + QLatin1Char(' ') + fullPath +
                                   QStringLiteral(" failed: OperationCanceledError"));
            }
        } else {
            payload = QByteArray::fromStdString(body->dump());
        }
    }
    for (const auto& [name, value] : request.headers) {
        http.setRawHeader(name, value);
    }
    // What the log may say about this request: never the query values, the
    // body or any header.
    const QString what = QString::fromLatin1(verb) + QLatin1Char(' ') + fullPath;

    QElapsedTimer elapsed;
    elapsed.start();
    QPointer<QNetworkReply> reply = hasBody ? m_network->sendCustomRequest(http, verb, payload)
                                            : m_network->sendCustomRequest(http, verb);
    const qint64 limitBytes = maxBytes > 0 ? maxBytes : kMaxAnswerBytes;
    // Qt stops reading from the network once this much waits unread, so an
    // endless answer fills no more than the limit (and a little slack, so
    // that what arrives passes the limit and is seen to) while the abort
    // below is on its way. The size reaches the network side only once that
    // side exists: at once for a request without a body, but a request with
    // one is started from the event queue, so the size is given again from
    // there, after the start and before any answer can be read.
    const qint64 bufferBytes = limitBytes + 1024 * 1024;
    reply->setReadBufferSize(bufferBytes);
    QMetaObject::invokeMethod(
        reply, [reply, bufferBytes] { reply->setReadBufferSize(bufferBytes); },
        Qt::QueuedConnection);
    bool tooLarge = false;
    // The answer is taken off the reply as it arrives and counted here, so
    // the limit holds however seldom Qt reports progress: once it is passed,
    // nothing more is read (what still comes fills the bounded buffer, which
    // stops the network side) and the reply is aborted.
    QByteArray received;
    const auto refuse = [&tooLarge, &received, reply] {
        if (tooLarge) {
            return;
        }
        tooLarge = true;
        received = QByteArray();
        // Queued: aborting inside the reply's own signal upsets it.
        QMetaObject::invokeMethod(
            reply, [reply] { reply->abort(); }, Qt::QueuedConnection);
    };
    connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, refuse, limitBytes] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > limitBytes) {
            refuse();
        }
    });
    connect(reply, &QNetworkReply::readyRead, reply,
            [reply, refuse, &received, &tooLarge, limitBytes] {
                if (tooLarge) {
                    return;
                }
                // One byte past the limit is enough to know the answer is too long.
                received += reply->read(limitBytes + 1 - received.size());
                if (received.size() > limitBytes) {
                    refuse();
                }
            });
    bool timedOut = false;
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.setTimerType(Qt::PreciseTimer);
    connect(&deadline, &QTimer::timeout, reply, [&timedOut, reply] {
        timedOut = true;
        reply->abort();
    });
    deadline.start(m_options.timeoutMs);
    co_await reply.data();
    deadline.stop();
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> owned(
        reply.data(), [](QNetworkReply* r) { r->deleteLater(); });

    const qint64 ms = elapsed.elapsed();
    if (tooLarge) {
        backendClientLog().warning(
            what + QStringLiteral(" answered more than ") + QString::number(limitBytes) +
            QStringLiteral(" bytes; refused after ") + QString::number(ms) + QStringLiteral(" ms"));
        throw AnswerTooLargeError(what + QStringLiteral(" answered more than ") +
                                  QString::number(limitBytes) + QStringLiteral(" bytes"));
    }
    if (timedOut) {
        backendClientLog().info(what + QStringLiteral(" timed out after ") + QString::number(ms) +
                                QStringLiteral(" ms"));
        throw OfflineError(what + QStringLiteral(" timed out after ") +
                               QString::number(m_options.timeoutMs) + QStringLiteral(" ms"),
                           true);
    }
    const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Errors below 100 are the connection's (refused, closed mid-answer,
    // cancelled); from 200 on Qt names the HTTP status of a whole answer
    // (400 is ProtocolInvalidOperationError), except a garbled one.
    const int code = reply->error();
    const bool complete =
        code == QNetworkReply::NoError || (code >= 200 && code != QNetworkReply::ProtocolFailure);
    if (!statusAttribute.isValid() || !complete) {
        // No answer, or an answer cut off on the way: the backend is out of reach.
        const QString cause = errorName(reply->error());
        backendClientLog().info(what + QStringLiteral(" failed: ") + cause +
                                QStringLiteral(" after ") + QString::number(ms) +
                                QStringLiteral(" ms"));
        throw OfflineError(what + QStringLiteral(" failed: ") + cause);
    }
    received += reply->readAll();
    if (received.size() > limitBytes) {
        backendClientLog().warning(what + QStringLiteral(" answered more than ") +
                                   QString::number(limitBytes) + QStringLiteral(" bytes"));
        throw AnswerTooLargeError(what + QStringLiteral(" answered more than ") +
                                  QString::number(limitBytes) + QStringLiteral(" bytes"));
    }
    Answer answer{statusAttribute.toInt(), std::move(received), elapsed};
    // A connection closed mid-answer can still end without an error: an
    // answer shorter than it said it would be was cut off on the way, and
    // must not be read as an empty one.
    const QVariant declared = reply->header(QNetworkRequest::ContentLengthHeader);
    if (declared.isValid() && !reply->hasRawHeader("Content-Encoding") &&
        answer.body.size() < declared.toLongLong()) {
        backendClientLog().info(what + QStringLiteral(" failed: answer cut off after ") +
                                QString::number(answer.body.size()) + QStringLiteral(" of ") +
                                QString::number(declared.toLongLong()) + QStringLiteral(" bytes"));
        throw OfflineError(what + QStringLiteral(" failed: answer cut off"));
    }
    const QString line = what + QLatin1Char(' ') + QString::number(answer.status) +
                         QLatin1Char(' ') + QString::number(ms) + QStringLiteral(" ms");
    if (answer.status >= 200 && answer.status < 300) {
        backendClientLog().fine(line);
    } else {
        backendClientLog().info(line);
    }
    co_return answer;
}

QCoro::Task<nlohmann::ordered_json> BackendClient::sendJson(Request request, qint64 maxBytes) {
    const Service service = request.service;
    const QString what = QString::fromLatin1(request.verb) + QLatin1Char(' ') + request.path;
    const Answer answer = co_await send(std::move(request), maxBytes);
    if (answer.status < 200 || answer.status >= 300) {
        if (service == Service::auth) {
            throw authErrorFrom(answer.status, answer.body);
        }
        throw restErrorFrom(answer.status, answer.body);
    }
    json parsed;
    // Read before the parse: past a parse on a worker, nothing here touches
    // the client, which may have gone by then.
    const int timeoutMs = m_options.timeoutMs;
    try {
        if (answer.body.size() >= kOffThreadParseBytes) {
            // A page of rows takes milliseconds to parse: not on this thread.
            auto parsing = offThread([body = answer.body, started = answer.started, timeoutMs] {
                return parseBody(body, &started, timeoutMs);
            });
            parsed = co_await std::move(parsing);
        } else {
            parsed = parseBody(answer.body, &answer.started, timeoutMs);
        }
    } catch (const ParseTimedOut&) {
        backendClientLog().info(what + QStringLiteral(" timed out while its answer was read"));
        throw OfflineError(what + QStringLiteral(" timed out after ") + QString::number(timeoutMs) +
                               QStringLiteral(" ms"),
                           true);
    } catch (const AnswerShapeError& error) {
        throw AnswerShapeError(what + QStringLiteral(": ") + error.message());
    }
    if (parsed.is_discarded()) {
        throw AnswerShapeError(what + QStringLiteral(" answered a body that is not JSON"));
    }
    co_return parsed;
}

// ---- sessions --------------------------------------------------------------

void BackendClient::emitChange(AuthChange change) {
    m_state = AuthStateEvent{change, m_session};
    emit authStateChanged(m_state);
}

void BackendClient::adoptSession(BackendSession session, AuthChange change, bool store) {
    m_session = std::move(session);
    if (store) {
        try {
            security::SealedFile::write(sessionPath(),
                                        QByteArray::fromStdString(m_session->toStored().dump()),
                                        *m_protector);
        } catch (const std::exception& error) {
            // The session still works for this run; it is only not kept.
            backendClientLog().warning(QStringLiteral("Could not store the session"),
                                       QString::fromUtf8(error.what()));
        }
    }
    const qint64 untilExpiry = m_clock.now().toUTC().msecsTo(m_session->expiresAt);
    qint64 delay = untilExpiry - m_options.refreshMarginMs;
    if (change != AuthChange::initialSession) {
        // A token just issued: one that lives no longer than the margin must
        // not be refreshed at once, again and again.
        delay = std::max(delay, std::max(untilExpiry / 2, kMinRefreshDelayMs));
    }
    scheduleRefresh(std::max<qint64>(0, delay));
    emitChange(change);
}

void BackendClient::dropSession() {
    m_refreshTimer.reset();
    const bool had = m_session.has_value();
    m_session.reset();
    security::SealedFile::remove(sessionPath());
    if (had || m_state.change != AuthChange::signedOut) {
        emitChange(AuthChange::signedOut);
    }
}

void BackendClient::scheduleRefresh(std::int64_t delayMs) {
    m_refreshTimer = m_clock.callAfter(delayMs, this, [this] { runUnawaited(autoRefresh()); });
}

QCoro::Task<> BackendClient::autoRefresh() {
    if (!m_session) {
        co_return;
    }
    try {
        co_await refreshSession();
    } catch (const OfflineError& error) {
        backendClientLog().info(
            QStringLiteral("Session refresh found no network; trying again later: ") +
            error.message());
        if (m_session) {
            scheduleRefresh(m_options.refreshRetryMs);
        }
    } catch (const BackendError& error) {
        backendClientLog().info(QStringLiteral("Session refresh refused; signed out: ") +
                                error.message());
    }
}

QCoro::Task<> BackendClient::restoreSession() {
    std::optional<BackendSession> stored;
    try {
        if (auto plain = security::SealedFile::read(sessionPath(), *m_protector)) {
            stored =
                BackendSession::fromStored(json::parse(plain->constBegin(), plain->constEnd()));
        }
    } catch (const std::exception& error) {
        backendClientLog().warning(
            QStringLiteral("Stored session is unreadable; starting signed out"),
            QString::fromUtf8(error.what()));
        security::SealedFile::remove(sessionPath());
    }
    if (!stored) {
        m_session.reset();
        emitChange(AuthChange::initialSession);
        co_return;
    }
    backendClientLog().info(QStringLiteral("Restored the session of ") + stored->user.id);
    adoptSession(std::move(*stored), AuthChange::initialSession, false);
    // adoptSession scheduled the refresh; one that is due fires on the next turn.
}

QCoro::Task<AuthResponse> BackendClient::signInWithPassword(QString email, QString password) {
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("grant_type"), QStringLiteral("password"));
    json credentials = json::object();
    credentials["email"] = email.toStdString();
    credentials["password"] = password.toStdString();
    Request request{QByteArrayLiteral("POST"),
                    Service::auth,
                    QStringLiteral("token"),
                    query,
                    std::move(credentials),
                    {},
                    m_anonKey};
    const json answer = co_await sendJson(std::move(request));
    BackendSession session = BackendSession::fromAnswer(answer, m_clock.now());
    AuthResponse response{session, session.user};
    backendClientLog().info(QStringLiteral("Signed in ") + session.user.id);
    adoptSession(std::move(session), AuthChange::signedIn);
    co_return response;
}

QCoro::Task<AuthResponse> BackendClient::signUp(QString email, QString password) {
    json credentials = json::object();
    credentials["email"] = email.toStdString();
    credentials["password"] = password.toStdString();
    Request request{QByteArrayLiteral("POST"),
                    Service::auth,
                    QStringLiteral("signup"),
                    {},
                    std::move(credentials),
                    {},
                    m_anonKey};
    const json answer = co_await sendJson(std::move(request));
    AuthResponse response;
    if (answer.is_object() && answer.contains("access_token")) {
        BackendSession session = BackendSession::fromAnswer(answer, m_clock.now());
        response = AuthResponse{session, session.user};
        backendClientLog().info(QStringLiteral("Signed up ") + session.user.id);
        adoptSession(std::move(session), AuthChange::signedIn);
    } else if (answer.is_object() && answer.contains("id")) {
        response.user = BackendUser::fromJson(answer);  // confirmation pending
    } else if (answer.is_object() && answer.contains("user") && answer["user"].is_object()) {
        response.user = BackendUser::fromJson(answer["user"]);
    }
    co_return response;
}

QCoro::Task<> BackendClient::signOut() {
    std::exception_ptr failure;
    if (m_session) {
        Request request{QByteArrayLiteral("POST"),
                        Service::auth,
                        QStringLiteral("logout"),
                        {},
                        json::object(),
                        {},
                        m_session->accessToken};
        try {
            co_await send(std::move(request));
        } catch (const OfflineError&) {
            failure = std::current_exception();
        }
    }
    dropSession();
    if (failure) {
        std::rethrow_exception(failure);
    }
}

QCoro::Task<BackendSession> BackendClient::refreshSession() {
    if (m_refresh) {
        // Join the refresh in flight: a refresh token can be used only once.
        co_return co_await joinRefresh(m_refresh);
    }
    const auto join = std::make_shared<RefreshJoin>();
    m_refresh = join;
    try {
        co_await doRefresh();
    } catch (...) {
        join->error = std::current_exception();
    }
    join->done = true;
    m_refresh.reset();
    emit refreshSettled();
    if (join->error) {
        std::rethrow_exception(join->error);
    }
    co_return BackendSession(*m_session);
}

QCoro::Task<BackendSession> BackendClient::joinRefresh(std::shared_ptr<RefreshJoin> join) {
    while (!join->done) {
        co_await qCoro(this, &BackendClient::refreshSettled);
    }
    if (join->error) {
        std::rethrow_exception(join->error);
    }
    // The refresh adopted its session; that is the answer for every joiner.
    if (!m_session) {
        throw AuthError(QStringLiteral("session_not_found"), QStringLiteral("signed out"), 0);
    }
    // A copy: QCoro 0.8 moves from an lvalue given to co_return.
    co_return BackendSession(*m_session);
}

QCoro::Task<BackendSession> BackendClient::doRefresh() {
    if (!m_session) {
        throw AuthError(QStringLiteral("session_not_found"),
                        QStringLiteral("no session to refresh"), 0);
    }
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("grant_type"), QStringLiteral("refresh_token"));
    const QString refreshToken = m_session->refreshToken;
    json answer;
    try {
        json grant = json::object();
        grant["refresh_token"] = refreshToken.toStdString();
        Request request{QByteArrayLiteral("POST"),
                        Service::auth,
                        QStringLiteral("token"),
                        query,
                        std::move(grant),
                        {},
                        m_anonKey};
        answer = co_await sendJson(std::move(request));
    } catch (const AuthError& error) {
        // 5xx is the service's own trouble and may pass; anything else means
        // the refresh token is gone for good.
        if (error.httpStatus() < 500) {
            backendClientLog().info(QStringLiteral("Session refresh refused (") + error.code() +
                                    QStringLiteral(")"));
            dropSession();
        }
        throw;
    }
    BackendSession session = BackendSession::fromAnswer(answer, m_clock.now());
    adoptSession(session, AuthChange::tokenRefreshed);
    co_return session;
}

QCoro::Task<BackendUser> BackendClient::fetchUser() {
    co_await ensureFresh();
    Request request{
        QByteArrayLiteral("GET"), Service::auth, QStringLiteral("user"), {}, {}, {}, {}};
    const json answer = co_await sendJson(std::move(request));
    co_return BackendUser::fromJson(answer);
}

QCoro::Task<> BackendClient::ensureFresh() {
    if (!m_session) {
        co_return;
    }
    // Five seconds of slack, so that the token does not lapse on the way.
    if (m_clock.now().toUTC().msecsTo(m_session->expiresAt) > 5000) {
        co_return;
    }
    try {
        co_await refreshSession();
    } catch (const AuthError&) {
        // Signed out by the refusal; the call goes on as anonymous.
    }
}

// ---- REST ------------------------------------------------------------------

QCoro::Task<nlohmann::ordered_json> BackendClient::call(QString name, nlohmann::ordered_json params,
                                                        qint64 maxBytes) {
    requireName(name);
    co_await ensureFresh();
    json body = params.is_null() ? json::object() : std::move(params);
    Request request{QByteArrayLiteral("POST"),
                    Service::rest,
                    QStringLiteral("rpc/") + name,
                    {},
                    std::move(body),
                    {},
                    {}};
    json answer = co_await sendJson(std::move(request), maxBytes);
    co_return answer;
}

QCoro::Task<nlohmann::ordered_json> BackendClient::callObject(QString name,
                                                              nlohmann::ordered_json params) {
    QCoro::Task<nlohmann::ordered_json> pending = call(name, std::move(params));
    json answer = co_await std::move(pending);
    if (!answer.is_object()) {
        throw AnswerShapeError(name + QStringLiteral(" returned ") + backendClientTypeName(answer) +
                               QStringLiteral(", expected an object"));
    }
    co_return answer;
}

QCoro::Task<nlohmann::ordered_json> BackendClient::select(QString table, TableQuery query) {
    requireName(table);
    co_await ensureFresh();
    Request request{QByteArrayLiteral("GET"), Service::rest, table, query.toUrlQuery(), {}, {}, {}};
    json rows = co_await sendJson(std::move(request), kMaxPageBytes);
    if (!rows.is_array()) {
        throw AnswerShapeError(table + QStringLiteral(" returned ") + backendClientTypeName(rows) +
                               QStringLiteral(", expected a list"));
    }
    co_return rows;
}

QCoro::Task<nlohmann::ordered_json> BackendClient::insert(QString table, nlohmann::ordered_json row,
                                                          QString returning) {
    requireName(table);
    co_await ensureFresh();
    const QUrlQuery query = TableQuery().select(returning).toUrlQuery();
    std::vector<std::pair<QByteArray, QByteArray>> headers = {
        {QByteArrayLiteral("Prefer"), QByteArrayLiteral("return=representation")},
        {QByteArrayLiteral("Accept"), QByteArrayLiteral("application/vnd.pgrst.object+json")}};
    Request request{QByteArrayLiteral("POST"),
                    Service::rest,
                    table,
                    query,
                    std::move(row),
                    std::move(headers),
                    {}};
    json answer = co_await sendJson(std::move(request));
    if (answer.is_array() && answer.size() == 1) {
        answer = answer[0];
    }
    if (!answer.is_object()) {
        throw AnswerShapeError(table + QStringLiteral(" insert returned ") +
                               backendClientTypeName(answer) +
                               QStringLiteral(", expected an object"));
    }
    co_return answer;
}

QCoro::Task<nlohmann::ordered_json> BackendClient::update(QString table,
                                                          nlohmann::ordered_json values,
                                                          TableQuery filters) {
    requireName(table);
    co_await ensureFresh();
    std::vector<std::pair<QByteArray, QByteArray>> headers = {
        {QByteArrayLiteral("Prefer"), QByteArrayLiteral("return=representation")}};
    Request request{QByteArrayLiteral("PATCH"), Service::rest,      table, filters.toUrlQuery(),
                    std::move(values),          std::move(headers), {}};
    json rows = co_await sendJson(std::move(request));
    if (rows.is_null()) {
        rows = json::array();
    }
    co_return rows;
}

}  // namespace velora::backend
