/*
 * Empties the outbox to the backend, oldest transaction first, with one push for each. drain()
 * runs drainPass(), which reads a transaction with headAfter(), pushes it and sorts the answer
 * into taken, quarantined or try later. Taken transactions gather in a vector the two share and
 * stay in the outbox until ack() deletes them in one write, so the reads in between must step over
 * them. Failure counts and the last error live in device_state and so outlast the pass.
 */
#include "core/sync/outbox_uploader.h"

#include "core/database/connection_pool.h"
#include "core/database/device_state.h"
#include "core/sync/bundle_applier.h"
#include "core/sync/pull_holds.h"
#include "core/utils/instant_text.h"
#include "core/utils/logger.h"

#include "domain/common/new_id.h"

#include <limits>

namespace velora::sync {

using json = nlohmann::ordered_json;

namespace {
const Logger& outboxUploaderLog() {
    static const Logger logger(QStringLiteral("sync.upload"));
    return logger;
}

const QString kNoSession = QStringLiteral("لا توجد جلسة خادم — العمليات تنتظر تسجيل الدخول");
const QString kOtherPharmacy =
    QStringLiteral("الحساب المسجَّل لصيدلية أخرى — العمليات تنتظر حساب هذه الصيدلية");
// The three values are stored as the transaction id, a bar and the data, such as "T|3" after a
// third failure, so a reader can tell whose they are. There is one set of keys, so a failure of
// another transaction overwrites them.
const QString kFailuresKey = QStringLiteral("upload_failures");
const QString kFailuresSinceKey = QStringLiteral("upload_failures_since");
const QString kFailuresCodeKey = QStringLiteral("upload_failures_code");

// Forgets the failure count when it is this transaction's.
void clearFailuresIn(db::Connection& c, const QString& txnId) {
    // The bar belongs to the prefix: without it, clearing T1 would also match a value stored for
    // T10.
    const QString prefix = txnId + QLatin1Char('|');
    for (const QString& key : {kFailuresKey, kFailuresSinceKey, kFailuresCodeKey}) {
        const auto stored = db::DeviceStateStore::get(c, key);
        if (stored && stored->startsWith(prefix)) {
            db::DeviceStateStore::remove(c, key);
        }
    }
}
const QString kLastErrorKey = QStringLiteral("sync_last_error");
// headAfter() asks for seq > afterSeq, so starting from the lowest 64-bit value lets in zero and
// negative keys too.
constexpr std::int64_t kOutboxBeforeEverySeq = std::numeric_limits<std::int64_t>::min();

// A missing key or a value that is not a number gives nothing, and the caller picks its own
// fallback. A fraction is cut toward zero, so 12.0 and 12.9 both give 12.
std::optional<std::int64_t> integerOf(const json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number()) {
        return std::nullopt;
    }
    if (it->is_number_float()) {
        return static_cast<std::int64_t>(it->get<double>());
    }
    return it->get<std::int64_t>();
}

QString newRowId() {
    return newId();
}
}  // namespace

OutboxUploader::OutboxUploader(std::shared_ptr<db::ConnectionPool> pool,
                               std::shared_ptr<PushTransport> transport, Clock& clock,
                               Options options)
    : m_pool(std::move(pool)),
      m_transport(std::move(transport)),
      m_clock(clock),
      m_options(std::move(options)) {}

QString OutboxUploader::nowText() const {
    return canonicalInstantText(m_clock.now());
}

// Keeps the ops whole, so that the contents survive in the failure row once quarantine() has
// deleted the outbox rows.
QString OutboxUploader::quarantinePayload(const OutboxTransaction& txn) {
    json payload = json::object();
    payload["txn_id"] = txn.txnId.toStdString();
    payload["first_seq"] = txn.firstSeq;
    payload["ops"] = txn.ops;
    return QString::fromStdString(payload.dump());
}

// Looks from the very start and skips nothing, so it also returns a transaction that was taken but
// not yet acknowledged.
QCoro::Task<std::optional<OutboxTransaction>> OutboxUploader::head() {
    auto task = headAfter(kOutboxBeforeEverySeq, {});
    auto awaited = co_await std::move(task);
    co_return awaited;
}

// Finds the first row past afterSeq whose transaction is not in skip, then loads all rows of that
// transaction. Say A has rows 1 and 3 and B has row 2. A is read first; asking after 1 with A
// skipped gives B; asking after 2 with both skipped gives nothing, although row 3 is still there.
QCoro::Task<std::optional<OutboxTransaction>> OutboxUploader::headAfter(std::int64_t afterSeq,
                                                                        std::vector<QString> skip) {
    // The ids travel as one JSON text, so a single bound parameter serves any number of them. An
    // empty list becomes [], for which json_each yields no rows and NOT IN holds for every
    // transaction.
    json skipped = json::array();
    for (const QString& id : skip) {
        skipped.push_back(id.toStdString());
    }
    auto task = m_pool->read([afterSeq, skipText = skipped.dump()](
                                 db::Connection& c) -> std::optional<OutboxTransaction> {
        // The transaction of the oldest row is the one whose first row is
        // oldest; seq is the key, so this reads one row, not the outbox.
        auto head = c.queryOne(
            "SELECT txn_id, seq AS first_seq FROM outbox WHERE seq > ? AND txn_id NOT IN (SELECT "
            "value FROM json_each(?)) ORDER BY seq LIMIT 1",
            {afterSeq, skipText.c_str()}, [](const db::Row& row) {
                OutboxTransaction txn;
                txn.txnId = row.get<QString>("txn_id");
                txn.firstSeq = row.get<std::optional<std::int64_t>>("first_seq").value_or(0);
                return txn;
            });
        if (!head) {
            return std::nullopt;
        }
        OutboxTransaction txn = std::move(*head);
        txn.ops = c.queryAll(
            "SELECT seq, table_name, op, pk, payload FROM outbox WHERE txn_id = ? ORDER BY seq",
            {txn.txnId}, [](const db::Row& row) {
                json op = json::object();
                op["seq"] = row.get<std::int64_t>("seq");
                op["table"] = row.get<QString>("table_name").toStdString();
                op["op"] = row.get<QString>("op").toStdString();
                op["pk"] = row.get<QString>("pk").toStdString();
                const auto payload = row.get<std::optional<QString>>("payload");
                // An unreadable payload throws: the pass fails and is retried.
                op["payload"] = payload ? json::parse(payload->toStdString()) : json(nullptr);
                return op;
            });
        return txn;
    });
    auto awaited = co_await std::move(task);
    co_return awaited;
}

// Wraps drainPass() so that acknowledging happens whether it returns or throws. The exception is
// kept in a pointer because co_await is not allowed inside a catch handler, and it is thrown again
// at the end.
QCoro::Task<DrainReport> OutboxUploader::drain() {
    // The transactions the backend took are acknowledged together once the
    // pass ends, however it ends. A crash before that write loses nothing:
    // the next pass sends them again and the backend answers
    // "already_applied".
    std::vector<Taken> taken;
    DrainReport report;
    std::exception_ptr failure;
    try {
        auto pass = drainPass(taken);
        report = co_await std::move(pass);
    } catch (...) {
        failure = std::current_exception();
    }
    // Worked out before ack() empties the vector. The counts are needed as well, because a pass
    // that stops on a failed push has already acknowledged: one applied transaction followed by a
    // transport failure leaves the vector empty but applied at 1.
    const bool tookAny = !taken.empty() || report.applied > 0 || report.alreadyApplied > 0;
    auto acking = ack(taken);
    co_await std::move(acking);
    if (tookAny) {
        // Pulled rows held back behind the transactions just taken: their
        // copies may already carry these changes, and the cursor has moved
        // past them.
        auto settling = BundleApplier::bringBackHeld(*m_pool, m_clock);
        co_await std::move(settling);
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
    co_return report;
}

// Fills taken by reference, so that drain() still has the accepted transactions when this throws.
// A quarantined transaction lets the pass go on to the next one. A failure that is to be tried
// again ends the pass, so later transactions wait behind it and the order is kept.
QCoro::Task<DrainReport> OutboxUploader::drainPass(std::vector<Taken>& taken) {
    DrainReport report;
    if (!m_transport->hasSession()) {
        co_await recordError(kNoSession);
        report.status = DrainStatus::noSession;
        co_return report;
    }
    const auto sessionPharmacy =
        m_options.sessionPharmacyId ? m_options.sessionPharmacyId() : std::nullopt;
    // The check needs both ids: when the session names no pharmacy or the database has none
    // stored, the pass goes on. A mismatch returns before the first push, so no rows go out under
    // the other pharmacy's account.
    if (sessionPharmacy) {
        auto read = m_pool->read([](db::Connection& c) {
            return db::DeviceStateStore::get(c, QStringLiteral("pharmacy_id"));
        });
        const auto stored = co_await std::move(read);
        if (stored && *stored != *sessionPharmacy) {
            outboxUploaderLog().warning(QStringLiteral("Session is for pharmacy ") +
                                        *sessionPharmacy + QStringLiteral(", this database for ") +
                                        *stored + QStringLiteral("; not pushing"));
            co_await recordError(kOtherPharmacy);
            report.status = DrainStatus::noSession;
            co_return report;
        }
    }

    // A quarantined transaction uses up a turn, and so does finding the outbox empty. With 99
    // transactions the last turn can still report drained; with exactly 100 the loop runs out and
    // the pass ends as retryLater.
    for (int sent = 0; sent < 100; ++sent) {
        // Every row older than the first row of the last transaction taken
        // belongs to a transaction taken before it: rows only ever come newer.
        std::vector<QString> skip;
        for (const Taken& t : taken) {
            skip.push_back(t.txnId);
        }
        // Starts from the first row of the last taken transaction, not from its last row, because
        // rows of another transaction may lie between the two.
        auto headTask = headAfter(taken.empty() ? kOutboxBeforeEverySeq : taken.back().firstSeq,
                                  std::move(skip));
        std::optional<OutboxTransaction> txn = co_await std::move(headTask);
        if (!txn) {
            // Idle means that the pass found nothing to send at all; a pass that only quarantined
            // still counts as drained.
            report.status =
                (report.applied > 0 || report.alreadyApplied > 0 || report.quarantined > 0)
                    ? DrainStatus::drained
                    : DrainStatus::idle;
            co_return report;
        }

        json answer;
        std::optional<PushRejected> rejected;
        std::optional<QString> transportError;
        std::optional<QString> unreadable;
        // The handlers only note what happened, since the steps that follow must await. The two
        // specific types come before std::exception, or a refusal could be taken for a transport
        // error and escape the counting.
        try {
            auto push = m_transport->push(txn->ops, m_options.terminalId, txn->txnId);
            answer = co_await std::move(push);
        } catch (const PushRejected& rejection) {
            rejected = rejection;
        } catch (const PushAnswerUnreadable& error) {
            unreadable = error.message();
        } catch (const std::exception& error) {
            transportError = QString::fromUtf8(error.what());
        } catch (...) {
            transportError = QStringLiteral("unknown failure");
        }

        if (rejected) {
            // A fatal refusal is neither counted nor waited on: the transaction leaves the outbox
            // at once and the ones behind it go out in the same pass.
            if (isFatalRejection(rejected->code(), rejected->message())) {
                outboxUploaderLog().severe(QStringLiteral("Quarantining ") + txn->txnId +
                                           QStringLiteral(": ") + rejected->toString());
                co_await quarantine(*txn, *rejected);
                ++report.quarantined;
                continue;
            }
            auto counting = countFailure(txn->txnId, rejected->code());
            const Count n = co_await std::move(counting);
            // With maxAttempts at 5, failures one to four hold the transaction back. From the
            // fifth on, only a code that isRetryableByCode accepts can still hold it, and only
            // until retryableHoldMs has passed since the first failure. A first time that cannot
            // be parsed gives no such hold.
            bool held = n.count < m_options.maxAttempts;
            if (!held && isRetryableByCode(rejected->code())) {
                // A refused session or an outage says nothing about the
                // transaction: wait a day from its first failure before
                // giving up on it.
                const auto first = parseInstant(n.firstAt);
                held = first && first->msecsTo(m_clock.now().toUTC()) < m_options.retryableHoldMs;
            }
            if (held) {
                outboxUploaderLog().warning(QStringLiteral("Retryable rejection on ") + txn->txnId +
                                            QStringLiteral(" (attempt ") +
                                            QString::number(n.count) + QLatin1Char('/') +
                                            QString::number(m_options.maxAttempts) +
                                            QStringLiteral("): ") + rejected->toString());
                // Acknowledged first: an acknowledgement clears the last error.
                co_await ack(taken);
                co_await recordError(rejected->toString());
                report.status = DrainStatus::retryLater;
                report.error = rejected->toString();
                co_return report;
            }
            outboxUploaderLog().severe(
                QStringLiteral("Quarantining ") + txn->txnId + QStringLiteral(" after ") +
                QString::number(n.count) +
                QStringLiteral(" attempts — retryable by code, permanent in fact: ") +
                rejected->toString());
            co_await quarantine(*txn, *rejected);
            co_await clearFailures(txn->txnId);
            ++report.quarantined;
            continue;
        }
        // Transport failures are not counted, so being offline for long does not by itself push a
        // transaction into quarantine.
        if (transportError) {
            outboxUploaderLog().warning(QStringLiteral("Transport failure on ") + txn->txnId +
                                        QStringLiteral(": ") + *transportError);
            co_await ack(taken);
            co_await recordError(*transportError);
            report.status = DrainStatus::retryLater;
            report.error = *transportError;
            co_return report;
        }

        QString oddCode;
        QString oddText;
        if (unreadable) {
            // A page that is not the backend's (a proxy, a captive portal):
            // counted, so that it cannot hold every later sale back unseen.
            oddCode = QStringLiteral("UNREADABLE_ANSWER");
            oddText = QStringLiteral("unreadable push answer: ") + *unreadable;
        }
        // An unreadable answer leaves the JSON value null, so it is not searched. A missing status
        // gives an empty text, which the next test treats as unrecognised; a status of 5 is shown
        // as "5" through dump().
        const auto status = unreadable ? answer.end() : answer.find("status");
        const QString statusText = status != answer.end() && status->is_string()
                                       ? QString::fromStdString(status->get<std::string>())
                                       : QString();
        if (!unreadable && statusText != QLatin1String("applied") &&
            statusText != QLatin1String("already_applied")) {
            const QString shown = status != answer.end() && !status->is_string()
                                      ? QString::fromStdString(status->dump())
                                      : statusText;
            oddCode = QStringLiteral("UNKNOWN_STATUS");
            oddText = QStringLiteral("unrecognised push status \"") + shown + QLatin1Char('"');
        }
        if (!oddCode.isEmpty()) {
            outboxUploaderLog().severe(oddText + QStringLiteral(" for ") + txn->txnId);
            // Counted like a refusal, so that one odd answer cannot hold the
            // whole outbox for ever.
            auto counting = countFailure(txn->txnId, oddCode);
            const Count n = co_await std::move(counting);
            // Unlike a refusal with a retryable code, an odd answer gets no extra waiting time:
            // the count alone decides.
            if (n.count >= m_options.maxAttempts) {
                outboxUploaderLog().severe(QStringLiteral("Quarantining ") + txn->txnId +
                                           QStringLiteral(" after ") + QString::number(n.count) +
                                           (unreadable ? QStringLiteral(" unreadable answers")
                                                       : QStringLiteral(" unrecognised answers")));
                co_await quarantine(*txn, PushRejected(oddCode, oddText));
                co_await clearFailures(txn->txnId);
                ++report.quarantined;
                continue;
            }
            co_await ack(taken);
            co_await recordError(oddText);
            report.status = DrainStatus::retryLater;
            report.error = oddText;
            co_return report;
        }
        // Operations the backend already had are not added to appliedOps. For a fresh transaction
        // the backend's own figure is used, or the number of ops sent when the answer has none.
        if (statusText == QLatin1String("already_applied")) {
            ++report.alreadyApplied;
        } else {
            ++report.applied;
            report.appliedOps +=
                integerOf(answer, "ops").value_or(static_cast<std::int64_t>(txn->ops.size()));
        }
        const auto watermark = integerOf(answer, "watermark");
        // The ops were read in seq order, so the last one has the highest seq, which ack() uses as
        // its upper limit. It must be read before the ops are moved away below.
        const std::int64_t lastSeq =
            txn->ops.empty() ? txn->firstSeq : txn->ops.back().value("seq", txn->firstSeq);
        taken.push_back({txn->txnId, txn->firstSeq, lastSeq, std::move(txn->ops)});
        // The latest watermark given wins, with no comparison to earlier ones; an answer without
        // one leaves the previous value in place.
        if (watermark) {
            report.watermark = watermark;
        }
    }
    // Running out of turns is not a failed push: the text goes into the report but not into
    // device_state, and the acknowledging is left to drain().
    report.status = DrainStatus::retryLater;
    report.error = QStringLiteral("stopped after 100 transactions");
    co_return report;
}

// Takes over the contents and leaves the vector empty, so that after a call inside the pass the
// one in drain() finds nothing and returns. Returning early also matters for an idle pass, which
// must not touch pushed_at or clear the last error.
QCoro::Task<> OutboxUploader::ack(std::vector<Taken>& taken) {
    if (taken.empty()) {
        co_return;
    }
    const QString now = nowText();
    auto write = m_pool->write([sent = std::move(taken), now](db::Connection& c) {
        // One write for the pass: the rows sent, the contact time, the last
        // error and the failure counts of the sent transactions go together.
        // Only the rows that were sent: none is ever added to a transaction
        // later, and none that was not sent may go.
        for (const Taken& t : sent) {
            c.exec("DELETE FROM outbox WHERE txn_id = ? AND seq <= ?", {t.txnId, t.lastSeq});
            clearFailuresIn(c, t.txnId);
        }
        c.exec("UPDATE sync_cursor SET pushed_at = ? WHERE id = 1", {now});
        // The id is the value of kLastErrorKey written out. The two must stay equal, or the text
        // stored by recordError() would outlive a successful upload.
        c.exec("DELETE FROM device_state WHERE id = 'sync_last_error'");
    });
    taken.clear();
    co_await std::move(write);
}

// Moves a transaction from the outbox to sync_failures in a single write, so that it is not
// deleted without its failure row. The op, table and key columns describe the first operation
// only, and are NULL when there are no ops; the payload holds them all.
QCoro::Task<> OutboxUploader::quarantine(OutboxTransaction txn, PushRejected rejection) {
    const QString payload = quarantinePayload(txn);
    const QString now = nowText();
    db::SqlValue op = nullptr, table = nullptr, target = nullptr;
    if (!txn.ops.empty()) {
        const json& first = txn.ops.front();
        op = QString::fromStdString(first.value("op", std::string()));
        table = QString::fromStdString(first.value("table", std::string()));
        target = QString::fromStdString(first.value("pk", std::string()));
    }
    const auto refused = refusedTableFrom(rejection.message());
    db::SqlArgs args = {newRowId(),
                        op,
                        table,
                        target,
                        rejection.code(),
                        rejection.message(),
                        payload,
                        now,
                        refused ? db::SqlValue(*refused) : db::SqlValue(nullptr)};
    auto ops = txn.ops;
    const QString txnId = txn.txnId;
    auto write = m_pool->write([args, txnId, ops](db::Connection& c) {
        c.exec(
            "INSERT INTO sync_failures (id, op, target_table, target_id, sqlstate, message, "
            "payload, created_at, reported, refused_table) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0, ?)",
            args);
        // No seq limit here, unlike in ack(): the transaction goes as a whole, because any row
        // left behind would be sent as a transaction of its own.
        c.exec("DELETE FROM outbox WHERE txn_id = ?", {txnId});
        // Pulled rows held back for this transaction will not come again.
        for (const PullHolds::Key& key : PullHolds::release(c, ops)) {
            outboxUploaderLog().warning(
                QStringLiteral("Pulled row ") + key.table + QLatin1Char(' ') + key.id +
                QStringLiteral(" was held back for quarantined transaction ") + txnId +
                QStringLiteral("; the backend's version stays out of this database"));
        }
    });
    co_await std::move(write);
}

// Counts failures in a row for one transaction and returns the count with the time of the first.
// If "T|2" is stored, another failure of T stores "T|3" and returns 3, while a failure of U starts
// afresh and drops what was kept for T.
QCoro::Task<OutboxUploader::Count> OutboxUploader::countFailure(QString txnId, QString code) {
    const QString now = nowText();
    auto write = m_pool->write([txnId, code, now, clock = &m_clock](db::Connection& c) {
        Count n;
        const auto stored = db::DeviceStateStore::get(c, kFailuresKey);
        if (stored) {
            const QStringList parts = stored->split(QLatin1Char('|'));
            // The id must match and the value must split into exactly two parts. A count that is
            // not a number reads as 0 through toInt(), so it goes on from 1.
            if (parts.size() == 2 && parts[0] == txnId) {
                n.count = parts[1].toInt() + 1;
            }
        }
        db::DeviceStateStore::set(c, kFailuresKey,
                                  txnId + QLatin1Char('|') + QString::number(n.count), *clock);
        const auto since = db::DeviceStateStore::get(c, kFailuresSinceKey);
        const QString prefix = txnId + QLatin1Char('|');
        // The first time is carried over only while the count continues. A fresh count writes a
        // new one, so an old time cannot use up the waiting period of a new run of failures.
        if (n.count > 1 && since && since->startsWith(prefix)) {
            n.firstAt = since->mid(prefix.size());
        } else {
            n.firstAt = now;
            db::DeviceStateStore::set(c, kFailuresSinceKey, prefix + now, *clock);
        }
        // The latest code, for the sync state.
        db::DeviceStateStore::set(c, kFailuresCodeKey, prefix + code, *clock);
        return n;
    });
    auto awaited = co_await std::move(write);
    co_return awaited;
}

// For transactions that leave by quarantine; those that were taken have their counts cleared
// inside the write of ack().
QCoro::Task<> OutboxUploader::clearFailures(QString txnId) {
    auto write = m_pool->write([txnId](db::Connection& c) { clearFailuresIn(c, txnId); });
    co_await std::move(write);
}

// Keeps one row that each new error overwrites. ack() deletes that row, so a caller with
// transactions to acknowledge must do that first or lose the text.
QCoro::Task<> OutboxUploader::recordError(QString text) {
    const QString now = nowText();
    auto write = m_pool->write([text, now](db::Connection& c) {
        c.exec(
            "INSERT INTO device_state (id, value, updated_at) VALUES (?, ?, ?) ON CONFLICT (id) "
            "DO UPDATE SET value = excluded.value, updated_at = excluded.updated_at",
            {kLastErrorKey, text, now});
    });
    co_await std::move(write);
}

}  // namespace velora::sync
