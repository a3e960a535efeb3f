#pragma once

#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <nlohmann/json.hpp>

#include <optional>

namespace velora::backend {
class BackendClient;
}

namespace velora::sync {

enum class LatePostResult {
    posted,
    alreadyPosted,
    notApplicable,
    notReported,
    noSession,
    offline,
    refused,
};

namespace late_post_result {
QString name(LatePostResult result);
}

struct LatePostOutcome {
    LatePostResult result = LatePostResult::notApplicable;
    // The refusal's code and message, or the text of a transport error.
    std::optional<QString> code;
    std::optional<QString> detail;

    // "LatePostOutcome(refused, P0002: business date …)", for logs.
    QString toString() const;
    bool operator==(const LatePostOutcome&) const = default;
};

// "fn_sync_push_late" as the repository sees it; tests may script one.
class LatePostSink {
public:
    virtual ~LatePostSink() = default;
    virtual bool hasSession() const = 0;
    // The answer object; a refusal is a PushRejected, anything else a
    // transport failure.
    virtual QCoro::Task<nlohmann::ordered_json> latePost(nlohmann::ordered_json ops,
                                                         QString quarantineId, QString shiftId,
                                                         std::optional<QString> terminalId,
                                                         QString txnId) = 0;
};

class SupabaseLatePostSink : public LatePostSink {
public:
    explicit SupabaseLatePostSink(backend::BackendClient* client);
    bool hasSession() const override;
    QCoro::Task<nlohmann::ordered_json> latePost(nlohmann::ordered_json ops, QString quarantineId,
                                                 QString shiftId, std::optional<QString> terminalId,
                                                 QString txnId) override;

private:
    backend::BackendClient& client() const;
    QPointer<backend::BackendClient> m_client;
};

}  // namespace velora::sync
