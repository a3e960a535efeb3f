/*
 * Reports changes held in sync_failures to the server and brings the server's resolutions back
 * into that table. run() sends a batch of unreported rows, oldest first, then lets reconcile()
 * copy resolutions from sync_quarantine and, if no report failed, lets reportDiscards() pass on
 * local discards. The reported column carries progress from run to run, so rows left over by a
 * stopped run are picked up by the next one. Discards the server did not take are remembered in
 * memory only.
 */
#include "core/sync/quarantine_reporter.h"

#include "core/backend/backend_client.h"
#include "core/database/connection_pool.h"
#include "core/utils/error_text.h"
#include "core/utils/logger.h"

#include <stdexcept>

namespace velora::sync {

using json = nlohmann::ordered_json;

namespace {
const Logger& quarantineReporterLog() {
    static const Logger logger(QStringLiteral("sync.quarantine"));
    return logger;
}

// A copy of the columns one report needs. A null message is read as an empty string, while a null
// table stays empty here and is sent as "unknown".
struct HeldRow {
    QString id;
    std::optional<QString> targetTable;
    std::optional<QString> targetId;
    std::optional<QString> sqlstate;
    QString message;
    std::optional<QString> payload;
};

// A missing key, a null and a value that is not a string all give an empty optional, so callers
// need no shape checks of their own.
std::optional<QString> answerText(const json& answer, const char* key) {
    const auto it = answer.find(key);
    return it != answer.end() && it->is_string()
               ? std::optional<QString>(QString::fromStdString(it->get<std::string>()))
               : std::nullopt;
}

// Touches only rows still open locally whose counterpart in sync_quarantine is resolved. Without
// the EXISTS test, open rows with no such counterpart would be written and counted as well.
// RETURNING yields one id per changed row, from which reconcile() takes its count.
constexpr const char* kReconcileSql =
    "UPDATE sync_failures SET resolved_at = (  SELECT q.resolved_at FROM sync_quarantine q "
    "WHERE q.id = sync_failures.id), resolution = (  SELECT q.resolution FROM sync_quarantine q "
    "WHERE q.id = sync_failures.id) WHERE resolved_at IS NULL AND EXISTS (  SELECT 1 FROM "
    "sync_quarantine q WHERE q.id = sync_failures.id    AND q.resolved_at IS NOT NULL) "
    "RETURNING id";
}  // namespace

QString ReportRun::toString() const {
    QString text =
        QStringLiteral("ReportRun(reported: %1, already: %2, reconciled: %3, skipped: %4")
            .arg(reported)
            .arg(already)
            .arg(reconciled)
            .arg(skipped);
    // The error is appended after the arg() calls, so a "%1" within its text stays as it is.
    if (error) {
        text += QStringLiteral(", error: ") + *error;
    }
    return text + QLatin1Char(')');
}

SupabaseQuarantineSink::SupabaseQuarantineSink(backend::BackendClient* client) : m_client(client) {}

backend::BackendClient& SupabaseQuarantineSink::client() const {
    if (!m_client) {
        throw std::runtime_error("the backend client is gone");
    }
    return *m_client;
}

bool SupabaseQuarantineSink::hasSession() const {
    return m_client && m_client->currentSession().has_value();
}

QCoro::Task<json> SupabaseQuarantineSink::report(QString id, QString message, json payload,
                                                 std::optional<QString> sqlstate,
                                                 std::optional<QString> targetId,
                                                 QString targetTable,
                                                 std::optional<QString> terminalId) {
    // An empty optional becomes a JSON null, so the key is still sent.
    const auto textOrNull = [](const std::optional<QString>& v) {
        return v ? json(v->toStdString()) : json();
    };
    json params = json::object();
    params["p_id"] = id.toStdString();
    params["p_target_table"] = targetTable.toStdString();
    params["p_payload"] = std::move(payload);
    params["p_sqlstate"] = textOrNull(sqlstate);
    params["p_message"] = message.toStdString();
    params["p_target_id"] = textOrNull(targetId);
    params["p_terminal_id"] = textOrNull(terminalId);
    auto call = client().callObject(QStringLiteral("fn_report_quarantine"), std::move(params));
    json answer = co_await std::move(call);
    co_return answer;
}

QCoro::Task<json> SupabaseQuarantineSink::resolve(QString id, QString resolution) {
    // The JSON library reads a list of pairs that each begin with a string as an object, so this
    // makes an object with two keys and not an array.
    json params = {{"p_id", id.toStdString()}, {"p_resolution", resolution.toStdString()}};
    auto call = client().callObject(QStringLiteral("fn_resolve_quarantine"), std::move(params));
    json answer = co_await std::move(call);
    co_return answer;
}

QuarantineReporter::QuarantineReporter(std::shared_ptr<db::ConnectionPool> pool,
                                       std::shared_ptr<QuarantineSink> sink,
                                       std::optional<QString> terminalId)
    : m_pool(std::move(pool)),
      m_sink(std::move(sink)),
      m_terminalId(std::move(terminalId)),
      m_refusedDiscards(std::make_shared<std::set<QString>>()) {}

QCoro::Task<ReportRun> QuarantineReporter::run() {
    ReportRun result;
    // Without a session nothing runs, not even the purely local reconcile(), and the report stays
    // at its defaults.
    if (!m_sink->hasSession()) {
        co_return result;
    }
    auto pool = m_pool;
    auto sink = m_sink;
    // Rows beyond the batch limit wait for a later run. Handled rows leave this selection through
    // reported = 1, which lets the next run move on to the rest.
    auto reading = pool->read([](db::Connection& c) {
        return c.queryAll(
            "SELECT id, op, target_table, target_id, sqlstate, message, payload FROM "
            "sync_failures WHERE reported = 0 AND resolved_at IS NULL ORDER BY created_at "
            "LIMIT ?",
            {std::int64_t{kBatch}}, [](const db::Row& row) {
                return HeldRow{row.get<QString>("id"),
                               row.get<std::optional<QString>>("target_table"),
                               row.get<std::optional<QString>>("target_id"),
                               row.get<std::optional<QString>>("sqlstate"),
                               row.get<std::optional<QString>>("message").value_or(QString()),
                               row.get<std::optional<QString>>("payload")};
            });
    });
    const std::vector<HeldRow> rows = co_await std::move(reading);
    for (const HeldRow& row : rows) {
        // With exceptions turned off, broken text yields a discarded value instead of a throw. A
        // null payload column becomes a JSON null and is logged as "a JSON null, not an object".
        const json parsed =
            row.payload ? json::parse(row.payload->toStdString(), nullptr, false) : json();
        if (!parsed.is_object()) {
            const QString why = parsed.is_discarded()
                                    ? QStringLiteral("not valid JSON")
                                    : QStringLiteral("a JSON ") +
                                          QString::fromLatin1(parsed.type_name()) +
                                          QStringLiteral(", not an object");
            quarantineReporterLog().severe(QStringLiteral("Quarantine ") + row.id +
                                           QStringLiteral(" has an unusable payload: ") + why);
            // Marked as reported although nothing was sent. Otherwise the row would be selected
            // again on each run and take up a place in the batch.
            auto marking = pool->write([id = row.id](db::Connection& c) {
                c.exec("UPDATE sync_failures SET reported = 1 WHERE id = ?", {id});
            });
            co_await std::move(marking);
            ++result.skipped;
            continue;
        }
        try {
            auto call =
                sink->report(row.id, row.message, parsed, row.sqlstate, row.targetId,
                             row.targetTable.value_or(QStringLiteral("unknown")), m_terminalId);
            const json answer = co_await std::move(call);
            // Any other status, or none at all, counts as newly reported.
            if (answerText(answer, "status") == QStringLiteral("already_reported")) {
                ++result.already;
            } else {
                ++result.reported;
            }
            const auto resolvedAt = answerText(answer, "resolved_at");
            const auto resolution = answerText(answer, "resolution");
            // The row is marked only after the server has answered, so a failure before this point
            // leaves it to be sent again. COALESCE keeps the local values when the answer carries
            // no resolution.
            auto marking = pool->write([id = row.id, resolvedAt, resolution](db::Connection& c) {
                c.exec(
                    "UPDATE sync_failures SET reported = 1, resolved_at = COALESCE(?, "
                    "resolved_at), resolution = COALESCE(?, resolution) WHERE id = ?",
                    {resolvedAt, resolution, id});
            });
            co_await std::move(marking);
        } catch (...) {
            const QString text = errorTextOf(std::current_exception());
            quarantineReporterLog().warning(QStringLiteral("Quarantine report failed for ") +
                                            row.id + QStringLiteral(": ") + text);
            result.error = text;
            break;
        }
    }
    // Also runs after a failed report, as it needs only local tables. It stands outside a try
    // block, so a database failure here leaves run() as an exception.
    auto reconciling = reconcile();
    result.reconciled = co_await std::move(reconciling);
    // Skipped after a failed report. A failure of the discards themselves is only logged and does
    // not show in result.error.
    if (!result.error) {
        try {
            auto discards = reportDiscards();
            co_await std::move(discards);
        } catch (...) {
            quarantineReporterLog().warning(QStringLiteral("Reporting discards failed: ") +
                                            errorTextOf(std::current_exception()));
        }
    }
    if (result.reported > 0 || result.already > 0 || result.reconciled > 0 || result.error) {
        quarantineReporterLog().info(result.toString());
    }
    co_return result;
}

// Picks rows discarded locally whose copy in sync_quarantine is still open. Success changes
// nothing in the local tables, so an id keeps matching until that copy is resolved; this is why
// already_resolved counts as success too.
QCoro::Task<int> QuarantineReporter::reportDiscards() {
    // These copies live in the coroutine's frame, so the loop does not go through `this` after a
    // suspension.
    auto sink = m_sink;
    auto refused = m_refusedDiscards;
    auto reading = m_pool->read([](db::Connection& c) {
        return c.queryAll(
            "SELECT f.id FROM sync_failures f JOIN sync_quarantine q ON q.id = f.id WHERE "
            "f.resolution = 'discarded' AND q.resolved_at IS NULL",
            {}, [](const db::Row& row) { return row.get<QString>("id"); });
    });
    const std::vector<QString> ids = co_await std::move(reading);
    int reported = 0;
    for (const QString& id : ids) {
        if (refused->contains(id)) {
            continue;
        }
        auto call = sink->resolve(id, QStringLiteral("discarded"));
        const json answer = co_await std::move(call);
        const auto status = answerText(answer, "status");
        if (status == QStringLiteral("resolved") || status == QStringLiteral("already_resolved")) {
            ++reported;
            continue;
        }
        // Only an answer with another status puts an id here, and it is then passed over while the
        // set lives. An exception from the call skips this line, so that id is tried again on the
        // next run.
        refused->insert(id);
        quarantineReporterLog().warning(QStringLiteral("Discard of ") + id +
                                        QStringLiteral(" not taken by the server: ") +
                                        status.value_or(QString::fromStdString(answer.dump())));
    }
    if (reported > 0) {
        quarantineReporterLog().info(QStringLiteral("Reported ") + QString::number(reported) +
                                     QStringLiteral(" discard(s)"));
    }
    co_return reported;
}

// Goes through write() even though it collects rows, because the statement is an UPDATE that
// returns the ids it changed.
QCoro::Task<int> QuarantineReporter::reconcile() {
    auto write = m_pool->write([](db::Connection& c) {
        return static_cast<int>(c.queryAll(kReconcileSql, {}, [](const db::Row& row) {
                                     return row.get<QString>("id");
                                 }).size());
    });
    const int n = co_await std::move(write);
    co_return n;
}

}  // namespace velora::sync
