/*
 * Uploads one transaction to the backend and sorts failures into kinds a caller can act on. push()
 * builds the parameters, calls fn_sync_push and sends any exception through pushFailureFor(), so a
 * refusal arrives as PushRejected with a code while unknown errors keep their type.
 * isFatalRejection() and isRetryableByCode() then judge that code. They are separate tests and a
 * code can fail both, as 40001 does.
 */
#include "core/sync/push_transport.h"

#include "core/backend/backend_client.h"
#include "core/backend/backend_error.h"

#include <QRegularExpression>
#include <QSet>
#include <stdexcept>

namespace velora::sync {

using json = nlohmann::ordered_json;

SupabasePushTransport::SupabasePushTransport(backend::BackendClient* client) : m_client(client) {}

// Inside push() this throw passes pushFailureFor() unchanged, so a client that is gone looks like
// a transport failure and not like a refusal.
backend::BackendClient& SupabasePushTransport::client() const {
    if (!m_client) {
        throw std::runtime_error("the backend client is gone");
    }
    return *m_client;
}

namespace {
QString pushTransportTypeName(const json& value) {
    return QString::fromLatin1(value.type_name());
}
}  // namespace

// The base class is initialised before the members, so both strings are still whole when the
// what() text is built from them, and only then are they moved.
PushRejected::PushRejected(QString code, QString message)
    : std::runtime_error(
          (QStringLiteral("PushRejected(") + code + QStringLiteral(": ") + message + ")")
              .toStdString()),
      m_code(std::move(code)),
      m_message(std::move(message)) {}

PushAnswerUnreadable::PushAnswerUnreadable(QString message)
    : std::runtime_error(message.toStdString()), m_message(std::move(message)) {}

QString PushRejected::toString() const {
    return QStringLiteral("PushRejected(") + m_code + QStringLiteral(": ") + m_message +
           QLatin1Char(')');
}

bool SupabasePushTransport::hasSession() const {
    return m_client && m_client->currentSession().has_value();
}

QCoro::Task<json> SupabasePushTransport::push(json ops, std::optional<QString> terminalId,
                                              QString txnId) {
    json params = json::object();
    params["p_txn_id"] = txnId.toStdString();
    params["p_ops"] = std::move(ops);
    // Without a terminal the key is still sent, holding an explicit null.
    params["p_terminal_id"] = terminalId ? json(terminalId->toStdString()) : json(nullptr);
    json answer;
    std::exception_ptr failure;
    try {
        auto call = client().call(QStringLiteral("fn_sync_push"), std::move(params));
        answer = co_await std::move(call);
    } catch (...) {
        failure = pushFailureFor(std::current_exception());
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
    // The made-up code begins with PGRST, so isFatalRejection() counts it as final. An array, for
    // example, gives "fn_sync_push returned array, expected an object".
    if (!answer.is_object()) {
        throw PushRejected(QStringLiteral("PGRST_SHAPE"),
                           QStringLiteral("fn_sync_push returned ") +
                               pushTransportTypeName(answer) +
                               QStringLiteral(", expected an object"));
    }
    co_return answer;
}

// Rethrows to find the real type, so the pointer must not be null. Returning the original pointer
// in the last handler keeps that exception's own type and text.
std::exception_ptr pushFailureFor(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const backend::RestError& rest) {
        return std::make_exception_ptr(PushRejected(rest.code(), rest.message()));
    } catch (const backend::AuthError& auth) {
        return std::make_exception_ptr(PushRejected(QStringLiteral("401"), auth.message()));
    } catch (const backend::AnswerShapeError& shape) {
        return std::make_exception_ptr(PushAnswerUnreadable(shape.message()));
    } catch (...) {
        return error;
    }
}

bool isFatalRejection(const QString& code, const QString& message) {
    static const QSet<QString> fatal = {QStringLiteral("P0001"), QStringLiteral("P0002"),
                                        QStringLiteral("23503"), QStringLiteral("23505"),
                                        QStringLiteral("23514"), QStringLiteral("22023"),
                                        QStringLiteral("42501"), QStringLiteral("42703"),
                                        QStringLiteral("22P02"), QStringLiteral("428C9")};
    // This has to come before the set lookup, because 42501 is in the set and would otherwise make
    // a missing tenant final.
    if (code == QLatin1String("42501") &&
        message.toLower().contains(QLatin1String("no tenant in the access token"))) {
        return false;
    }
    if (fatal.contains(code)) {
        return true;
    }
    // These have to be let off before the prefix test below, which would take them as final.
    if (code == QLatin1String("PGRST301") || code == QLatin1String("PGRST302") ||
        code == QLatin1String("PGRST303")) {
        return false;
    }
    if (code.startsWith(QLatin1String("PGRST"))) {
        return true;
    }
    // 404 is final, while 429 and 503 are not. An all-digit SQLSTATE such as 40001 parses as a
    // number too, but lies outside the range.
    bool isNumber = false;
    const int status = code.toInt(&isNumber);
    if (isNumber && status >= 400 && status <= 499) {
        return status != 401 && status != 408 && status != 429;
    }
    return false;
}

bool isRetryableByCode(const QString& code) {
    if (code == QLatin1String("PGRST301") || code == QLatin1String("PGRST302") ||
        code == QLatin1String("PGRST303")) {
        return true;
    }
    bool isNumber = false;
    const int status = code.toInt(&isNumber);
    if (!isNumber) {
        return false;
    }
    return status == 401 || status == 408 || status == 429 || (status >= 500 && status <= 599);
}

// Takes the first match and returns the name without its quotes: relation "sale_items" gives
// sale_items. Only lower-case names fit the pattern, so table "Sales" gives nothing.
std::optional<QString> refusedTableFrom(const QString& message) {
    static const QRegularExpression pattern(
        QStringLiteral("(?:table|relation) \"([a-z_][a-z0-9_]*)\""));
    const auto match = pattern.match(message);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    return match.captured(1);
}

}  // namespace velora::sync
