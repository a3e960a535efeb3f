/*
 * Sends the operations of one held transaction to the backend function fn_sync_push_late and hands
 * back its answer object. SupabaseLatePostSink holds the client through a QPointer, so it does not
 * own it and notices when it is destroyed. Failures of the call pass through pushFailureFor before
 * they reach the caller. The text functions serve logs.
 */
#include "core/sync/late_post.h"

#include "core/backend/backend_client.h"
#include "core/sync/push_transport.h"

#include <stdexcept>

namespace velora::sync {

using json = nlohmann::ordered_json;

namespace late_post_result {
QString name(LatePostResult result) {
    switch (result) {
        case LatePostResult::posted:
            return QStringLiteral("posted");
        case LatePostResult::alreadyPosted:
            return QStringLiteral("alreadyPosted");
        case LatePostResult::notApplicable:
            return QStringLiteral("notApplicable");
        case LatePostResult::notReported:
            return QStringLiteral("notReported");
        case LatePostResult::noSession:
            return QStringLiteral("noSession");
        case LatePostResult::offline:
            return QStringLiteral("offline");
        case LatePostResult::refused:
            return QStringLiteral("refused");
    }
    // A value outside the enum reads as a refusal, not as a success.
    return QStringLiteral("refused");
}
}  // namespace late_post_result

QString LatePostOutcome::toString() const {
    QString text = QStringLiteral("LatePostOutcome(") + late_post_result::name(result);
    if (code) {
        text += QStringLiteral(", ") + *code;
    }
    if (detail) {
        text += QStringLiteral(": ") + *detail;
    }
    return text + QLatin1Char(')');
}

SupabaseLatePostSink::SupabaseLatePostSink(backend::BackendClient* client) : m_client(client) {}

backend::BackendClient& SupabaseLatePostSink::client() const {
    // QPointer turns null when the client is destroyed, so this throws where a plain pointer would
    // dangle.
    if (!m_client) {
        throw std::runtime_error("the backend client is gone");
    }
    return *m_client;
}

// A destroyed client counts as no session, so asking does not throw.
bool SupabaseLatePostSink::hasSession() const {
    return m_client && m_client->currentSession().has_value();
}

QCoro::Task<json> SupabaseLatePostSink::latePost(json ops, QString quarantineId, QString shiftId,
                                                 std::optional<QString> terminalId, QString txnId) {
    json params = json::object();
    params["p_quarantine_id"] = quarantineId.toStdString();
    params["p_shift_id"] = shiftId.toStdString();
    params["p_txn_id"] = txnId.toStdString();
    params["p_ops"] = std::move(ops);
    // The parameter is sent even without a terminal, as an explicit JSON null.
    params["p_terminal_id"] = terminalId ? json(terminalId->toStdString()) : json(nullptr);
    json answer;
    std::exception_ptr failure;
    // client() is called inside the try, so a destroyed client is translated by pushFailureFor
    // like any other failed call.
    try {
        auto call = client().call(QStringLiteral("fn_sync_push_late"), std::move(params));
        answer = co_await std::move(call);
    } catch (...) {
        failure = pushFailureFor(std::current_exception());
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
    // A call can succeed and still return the wrong shape. An array, for example, is reported as a
    // refusal with the code PGRST_SHAPE, so callers can look up keys in what they get.
    if (!answer.is_object()) {
        throw PushRejected(QStringLiteral("PGRST_SHAPE"),
                           QStringLiteral("fn_sync_push_late returned ") +
                               QString::fromLatin1(answer.type_name()) +
                               QStringLiteral(", expected an object"));
    }
    co_return answer;
}

}  // namespace velora::sync
