/*
 * Reads pull pages and the sync watermark through the backend client and turns the client's errors
 * into those the puller tells apart. Both calls capture a failure, translate it with
 * pullFailureFor and rethrow it after the catch block.
 */
#include "core/sync/pull_transport.h"

#include <stdexcept>
#include "core/backend/backend_client.h"
#include "core/backend/backend_error.h"

namespace velora::sync {

using json = nlohmann::ordered_json;

SupabasePullTransport::SupabasePullTransport(backend::BackendClient* client) : m_client(client) {}

backend::BackendClient& SupabasePullTransport::client() const {
    // The QPointer turns null when the client is destroyed. Both callers run this inside their try
    // block, so the error reaches the awaiting code unchanged.
    if (!m_client) {
        throw std::runtime_error("the backend client is gone");
    }
    return *m_client;
}

namespace {
// Rethrowing is how the type behind an exception_ptr is recovered; an empty REST code becomes no
// code rather than an empty string.
std::exception_ptr pullFailureFor(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const backend::RestError& rest) {
        return std::make_exception_ptr(
            PullFailure(rest.code().isEmpty() ? std::nullopt : std::optional<QString>(rest.code()),
                        rest.message()));
    } catch (const backend::AuthError& auth) {
        return std::make_exception_ptr(PullFailure(QStringLiteral("401"), auth.message()));
    } catch (const backend::AnswerTooLargeError& large) {
        return std::make_exception_ptr(PullPageTooLarge(large.message().toStdString()));
    } catch (...) {
        return error;
    }
}
}  // namespace

bool SupabasePullTransport::hasSession() const {
    return m_client && m_client->currentSession().has_value();
}

QCoro::Task<json> SupabasePullTransport::pull(PullCursor cursor, int limit) {
    json params = json::object();
    params["p_cursor_xid"] = cursor.xid.toStdString();
    params["p_cursor_seq"] = cursor.seq;
    params["p_limit"] = limit;
    json answer;
    std::exception_ptr failure;
    try {
        auto call = client().call(QStringLiteral("fn_sync_pull"), std::move(params),
                                  backend::BackendClient::kPageAnswerBytes);
        answer = co_await std::move(call);
    } catch (...) {
        failure = pullFailureFor(std::current_exception());
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
    co_return answer;
}

QCoro::Task<std::optional<std::int64_t>> SupabasePullTransport::watermark() {
    json rows;
    std::exception_ptr failure;
    try {
        backend::TableQuery query;
        query.select(QStringLiteral("version")).limit(1);
        auto call = client().select(QStringLiteral("sync_watermark"), std::move(query));
        rows = co_await std::move(call);
    } catch (...) {
        failure = pullFailureFor(std::current_exception());
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
    // An empty table or a row of unexpected shape reads as no watermark, not as a failure.
    if (!rows.is_array() || rows.empty() || !rows[0].is_object()) {
        co_return std::nullopt;
    }
    // The conditional yields a temporary json, kept alive by the const reference; a missing column
    // gives null and so no watermark.
    const json& version = rows[0].contains("version") ? rows[0]["version"] : json();
    if (!version.is_number()) {
        co_return std::nullopt;
    }
    // A number decoded as floating point is truncated, so 42.0 gives 42.
    if (version.is_number_float()) {
        co_return static_cast<std::int64_t>(version.get<double>());
    }
    co_return version.get<std::int64_t>();
}

}  // namespace velora::sync
