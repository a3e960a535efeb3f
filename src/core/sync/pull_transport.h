#pragma once

#include "core/sync/sync_bundle.h"

#include <QPointer>

#include <qcoro/qcorotask.h>

#include <nlohmann/json.hpp>

#include <optional>
#include <stdexcept>

namespace velora::backend {
class BackendClient;
}

namespace velora::sync {

// A page of the pull longer than the answer limit: the puller asks again for
// fewer rows.
class PullPageTooLarge : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The pull calls as the puller and the pull scheduler see them.
class PullTransport {
public:
    virtual ~PullTransport() = default;
    virtual bool hasSession() const = 0;
    // "fn_sync_pull": the decoded answer, unchecked; PullPageTooLarge when
    // the answer passes the page limit.
    virtual QCoro::Task<nlohmann::ordered_json> pull(PullCursor cursor, int limit) = 0;
    // "version" of "sync_watermark", or none.
    virtual QCoro::Task<std::optional<std::int64_t>> watermark() = 0;
};

// Over the backend client, a page read up to BackendClient::kPageAnswerBytes:
// a REST refusal becomes PullFailure(code, message), an account-service
// refusal PullFailure("401", message), a longer answer PullPageTooLarge;
// anything else (the network) passes unchanged.
class SupabasePullTransport : public PullTransport {
public:
    explicit SupabasePullTransport(backend::BackendClient* client);
    bool hasSession() const override;
    QCoro::Task<nlohmann::ordered_json> pull(PullCursor cursor, int limit) override;
    QCoro::Task<std::optional<std::int64_t>> watermark() override;

private:
    // The client the container was built with; a call still in flight after
    // it went finds it gone instead of reading freed memory.
    backend::BackendClient& client() const;
    QPointer<backend::BackendClient> m_client;
};

}  // namespace velora::sync
