/*
 * Compares this device's copy of the synchronised tables with the backend by row count and sum of
 * sync_seq, and keeps the verdict in device_state. Control runs from verify() to compareOnce(),
 * which reads the local totals, asks the source for the backend's, has parse() check the answer,
 * and lists the tables that differ. A mismatch leads to one pull and a second comparison before
 * anything is stored. Sums are handled in 128 bits and travel as decimal text, so the text
 * conversions here serve the backend's answer, the log lines and the stored JSON alike. The stored
 * report is also an input: a divergence already on record is handed back when a new check cannot
 * compare.
 */
#include "core/sync/checksum_verifier.h"

#include "core/backend/backend_client.h"
#include "core/backend/backend_error.h"
#include "core/database/connection_pool.h"
#include "core/database/database_error.h"
#include "core/sync/bundle_applier.h"
#include "core/utils/instant_text.h"
#include "core/utils/logger.h"

#include <stdexcept>

namespace velora::sync {

using json = nlohmann::ordered_json;

namespace {
const Logger& checksumLog() {
    static const Logger logger(QStringLiteral("sync.checksum"));
    return logger;
}

// The device_state row id shared by storedReport(), store() and clear(); all three must use the
// same one, or a stored verdict is neither found nor removed.
const QString kDivergenceKey = QStringLiteral("sync_divergence");

// The (table, id) keys of held transactions whose rows never reached the
// backend: open ones, and discarded ones (their rows may linger until the
// discard has undone them). A payload that is not JSON names no key.
constexpr const char* kHeldKeysCte =
    "WITH held(tbl, pk) AS (SELECT CASE WHEN o.type = 'object' THEN json_extract(o.value, "
    "'$.table') END, CASE WHEN o.type = 'object' THEN json_extract(o.value, '$.pk') END FROM "
    "sync_failures f, json_each(CASE WHEN json_valid(f.payload) THEN f.payload ELSE '{}' END, "
    "'$.ops') o WHERE f.resolved_at IS NULL OR f.resolution = 'discarded') ";

// The FROM and WHERE shared by the fast and the slow count, so both leave out the same rows. A row
// with a sync_seq counts even if a held transaction names it; one without is dropped only when its
// id is held for this very table. The name is pasted into the SQL, so it must come from the fixed
// table list, not from outside data.
std::string checksumRowsOf(const std::string& table) {
    return " FROM " + table + " WHERE sync_seq IS NOT NULL OR id NOT IN (SELECT pk FROM held " +
           "WHERE tbl = '" + table + "')";
}

// Builds one statement with a SELECT per allowed table joined by UNION ALL; the held CTE stands
// once at the front and serves them all. An empty table still gives a row: its count is 0 and its
// sum is coalesced from NULL to 0, while "nulls" stays NULL and is turned into 0 by the reader.
std::string checksumTotalsSql() {
    std::string sql = kHeldKeysCte;
    bool first = true;
    for (const QString& name : BundleApplier::allowedTables()) {
        const std::string table = name.toStdString();
        sql += first ? "" : " UNION ALL ";
        first = false;
        sql += "SELECT '" + table +
               "' AS t, count(*) AS n, coalesce(sum(sync_seq), 0) AS s, sum(CASE WHEN sync_seq "
               "IS NULL THEN 1 ELSE 0 END) AS nulls" +
               checksumRowsOf(table);
    }
    return sql;
}

// SQLite's sum() fails with this message when an integer total leaves the 64-bit range. The text
// is the only thing checked, and LocalTotals::read relies on it to choose between summing again
// and passing the error on.
bool isIntegerOverflow(const db::DatabaseError& error) {
    return error.message().contains(QLatin1String("integer overflow"));
}

QString deltasText(const std::vector<TableDelta>& deltas) {
    QString text = QStringLiteral("[");
    for (std::size_t i = 0; i < deltas.size(); ++i) {
        text += (i ? QStringLiteral(", ") : QString()) + deltas[i].toString();
    }
    return text + QLatin1Char(']');
}

// Builds the report for a check that compared nothing: deltas stay empty and tablesCompared stays
// 0, so the reason is what tells the outcomes apart.
DivergenceReport checksumNotCompared(DivergenceVerdict verdict, QDateTime at, QString reason) {
    DivergenceReport report;
    report.verdict = verdict;
    report.checkedAt = std::move(at);
    report.reason = std::move(reason);
    return report;
}

// A stored count or sum: an integer, or a string of one; 0 otherwise.
SeqSum storedSumOf(const json& value) {
    // Unsigned values are read as unsigned first, so one above the signed 64-bit maximum keeps its
    // value in the 128-bit sum. parse() uses this branch for the backend's integers too.
    if (value.is_number_integer()) {
        return value.is_number_unsigned() ? SeqSum(value.get<std::uint64_t>())
                                          : SeqSum(value.get<std::int64_t>());
    }
    if (value.is_string()) {
        // Text that is not a number, or is too large, counts as 0 here. parse() must refuse such a
        // sum, so it calls seqSumFrom itself.
        return seqSumFrom(value.get<std::string>()).value_or(0);
    }
    return 0;
}

std::int64_t storedCountOf(const json& value) {
    return value.is_number_integer() ? value.get<std::int64_t>() : 0;
}
}  // namespace

// Writes the sum in decimal digit by digit, since QString::number has no 128-bit form. Digits are
// collected from the last to the first and reversed at the end.
QString seqSumText(SeqSum sum) {
    if (sum == 0) {
        return QStringLiteral("0");
    }
    const bool negative = sum < 0;
    std::string digits;
    while (sum != 0) {
        // For a negative sum the remainder is negative too, so its sign is flipped per digit: -47
        // gives 7, then 4, then '-', reversed to "-47". Negating the whole sum first would
        // overflow for the lowest 128-bit value, which has no positive counterpart.
        const int digit = static_cast<int>(sum % 10);
        digits.push_back(static_cast<char>('0' + (negative ? -digit : digit)));
        sum /= 10;
    }
    if (negative) {
        digits.push_back('-');
    }
    return QString::fromStdString(std::string(digits.rbegin(), digits.rend()));
}

std::optional<SeqSum> seqSumFrom(const std::string& text) {
    std::size_t at = 0;
    const bool negative = !text.empty() && text[0] == '-';
    at = negative ? 1 : 0;
    // Refuses both empty text and a lone minus, which have no digit to read.
    if (at >= text.size()) {
        return std::nullopt;
    }
    // Accumulated towards the negative side, whose range is one larger.
    constexpr SeqSum kMin = -(((SeqSum(1) << 126) - 1) * 2) - 2;
    // Holds the negative of the digits read so far, so "-" followed by the lowest value's digits
    // can be reached without overflow.
    SeqSum value = 0;
    for (; at < text.size(); ++at) {
        const char c = text[at];
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        const int digit = c - '0';
        // Checks before multiplying, as signed overflow would be undefined. Division rounds
        // towards zero, which gives the exact limit for this digit. On an 8-bit scale with a
        // minimum of -128 and a value of -12, digit 8 gives a limit of -12 and passes, making
        // -128; digit 9 gives -11, and -12 is refused.
        if (value < (kMin + digit) / 10) {
            return std::nullopt;
        }
        value = value * 10 - digit;
    }
    if (!negative) {
        // The lowest value has no positive form, so the same digits without a minus do not fit and
        // are refused instead of negated.
        if (value == kMin) {
            return std::nullopt;
        }
        value = -value;
    }
    return value;
}

// These words are also the stored form: fromJson() finds the verdict by comparing against them, so
// changing one makes reports already stored under the old word unreadable.
QString divergenceVerdictName(DivergenceVerdict verdict) {
    switch (verdict) {
        case DivergenceVerdict::match:
            return QStringLiteral("match");
        case DivergenceVerdict::diverged:
            return QStringLiteral("diverged");
        case DivergenceVerdict::deferred:
            return QStringLiteral("deferred");
        case DivergenceVerdict::unreachable:
            return QStringLiteral("unreachable");
    }
    // Reached only for a value outside the enum; the switch has a case for each named verdict.
    return QStringLiteral("deferred");
}

QString TableDelta::toString() const {
    return table + QStringLiteral(": local ") + QString::number(localN) + QLatin1Char('/') +
           seqSumText(localSeqSum) + QStringLiteral(" vs server ") + QString::number(serverN) +
           QLatin1Char('/') + seqSumText(serverSeqSum);
}

// Optional parts appear only when set, in a fixed order: stale, the number compared, the deltas,
// then the reason without a label.
QString DivergenceReport::toString() const {
    QString text = QStringLiteral("DivergenceReport(") + divergenceVerdictName(verdict);
    if (stale) {
        text += QStringLiteral(", stale");
    }
    text += QStringLiteral(", compared: ") + QString::number(tablesCompared);
    if (!deltas.empty()) {
        text += QStringLiteral(", deltas: ") + deltasText(deltas);
    }
    if (reason) {
        text += QStringLiteral(", ") + *reason;
    }
    return text + QLatin1Char(')');
}

// The stale flag is left out, so a report read back starts as not stale. An absent reason is
// written as null, which fromJson() turns back into no reason.
json DivergenceReport::toJson() const {
    json list = json::array();
    for (const TableDelta& delta : deltas) {
        list.push_back({{"table", delta.table.toStdString()},
                        {"local_n", delta.localN},
                        {"server_n", delta.serverN},
                        {"local_seq_sum", seqSumText(delta.localSeqSum).toStdString()},
                        {"server_seq_sum", seqSumText(delta.serverSeqSum).toStdString()}});
    }
    return {{"verdict", divergenceVerdictName(verdict).toStdString()},
            {"checked_at", canonicalInstantText(checkedAt).toStdString()},
            {"tables_compared", tablesCompared},
            {"reason", reason ? json(reason->toStdString()) : json()},
            {"deltas", std::move(list)}};
}

// Strict about what gives the report its meaning and lenient about the rest: without a known
// verdict and a readable checked_at there is no report, while missing or mistyped counts, sums and
// reasons fall back to defaults.
std::optional<DivergenceReport> DivergenceReport::fromJson(const json& value) {
    if (!value.is_object()) {
        return std::nullopt;
    }
    DivergenceReport report;
    const auto verdict = value.find("verdict");
    if (verdict == value.end() || !verdict->is_string()) {
        return std::nullopt;
    }
    bool known = false;
    for (const auto v : {DivergenceVerdict::match, DivergenceVerdict::diverged,
                         DivergenceVerdict::deferred, DivergenceVerdict::unreachable}) {
        if (divergenceVerdictName(v).toStdString() == verdict->get<std::string>()) {
            report.verdict = v;
            known = true;
        }
    }
    const auto at = value.find("checked_at");
    if (!known || at == value.end() || !at->is_string()) {
        return std::nullopt;
    }
    const auto instant = parseInstant(QString::fromStdString(at->get<std::string>()));
    if (!instant) {
        return std::nullopt;
    }
    report.checkedAt = *instant;
    // A missing key becomes null, and storedCountOf turns null into 0.
    report.tablesCompared = static_cast<int>(storedCountOf(value.value("tables_compared", json())));
    if (const auto reason = value.find("reason"); reason != value.end() && reason->is_string()) {
        report.reason = QString::fromStdString(reason->get<std::string>());
    }
    if (const auto deltas = value.find("deltas"); deltas != value.end() && deltas->is_array()) {
        for (const json& item : *deltas) {
            // Skips entries that are not objects; value() would throw a type error on them and the
            // whole report would be lost.
            if (!item.is_object()) {
                continue;
            }
            TableDelta delta;
            const json table = item.value("table", json());
            delta.table =
                table.is_string() ? QString::fromStdString(table.get<std::string>()) : "?";
            delta.localN = storedCountOf(item.value("local_n", json()));
            delta.serverN = storedCountOf(item.value("server_n", json()));
            delta.localSeqSum = storedSumOf(item.value("local_seq_sum", json()));
            delta.serverSeqSum = storedSumOf(item.value("server_seq_sum", json()));
            report.deltas.push_back(std::move(delta));
        }
    }
    return report;
}

SupabaseChecksumSource::SupabaseChecksumSource(backend::BackendClient* client) : m_client(client) {}

// The QPointer becomes null once the client is destroyed. The exception is raised inside the try
// of checksum(), so a lost client fails the request like other errors and ends as an unreachable
// verdict.
backend::BackendClient& SupabaseChecksumSource::client() const {
    if (!m_client) {
        throw std::runtime_error("the backend client is gone");
    }
    return *m_client;
}

// A destroyed client counts as no session, so the check is deferred before any request is made.
bool SupabaseChecksumSource::hasSession() const {
    return m_client && m_client->currentSession().has_value();
}

// Calls the backend function and turns its errors into PullFailure: a REST error keeps its code,
// or has none when the code is empty, and an authentication error gets "401". Anything else is
// passed on unchanged. The failure is kept and thrown after the handlers.
QCoro::Task<json> SupabaseChecksumSource::checksum() {
    json answer;
    std::exception_ptr failure;
    try {
        auto call = client().call(QStringLiteral("fn_sync_checksum"));
        answer = co_await std::move(call);
    } catch (const backend::RestError& rest) {
        failure = std::make_exception_ptr(
            PullFailure(rest.code().isEmpty() ? std::nullopt : std::optional<QString>(rest.code()),
                        rest.message()));
    } catch (const backend::AuthError& auth) {
        failure = std::make_exception_ptr(PullFailure(QStringLiteral("401"), auth.message()));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
    co_return answer;
}

LocalTotals LocalTotals::read(db::Connection& c) {
    LocalTotals out;
    // Built on the first call and reused, as the list of allowed tables is fixed.
    static const std::string sql = checksumTotalsSql();
    try {
        auto s = c.prepare(sql);
        while (s.step()) {
            const QString table = s.columnText("t");
            const auto sum = s.columnIntOrNull("s").value_or(0);
            out.totals[table] = Total{s.columnInt("n"), SeqSum(sum)};
            out.unsyncedRows += s.columnIntOrNull("nulls").value_or(0);
        }
    } catch (const db::DatabaseError& error) {
        // Only the overflow has a second way to the answer; other database errors go to the
        // caller.
        if (!isIntegerOverflow(error)) {
            throw;
        }
        // A sum past 64 bits: every table again, summed here in 128 bits.
        out.totals.clear();
        // Tables read before the error have already added their rows to this counter. Without the
        // reset the second pass would count them twice.
        out.unsyncedRows = 0;
        for (const QString& name : BundleApplier::allowedTables()) {
            const std::string table = name.toStdString();
            auto counts = c.prepare(std::string(kHeldKeysCte) +
                                    "SELECT count(*) AS n, sum(CASE WHEN sync_seq IS NULL THEN 1 "
                                    "ELSE 0 END) AS nulls" +
                                    checksumRowsOf(table));
            Total total;
            if (counts.step()) {
                total.n = counts.columnInt("n");
                out.unsyncedRows += counts.columnIntOrNull("nulls").value_or(0);
            }
            // Needs no filter for held rows: each row with a sync_seq belongs to the table's total
            // anyway, and those without one add nothing. The sum therefore covers the same rows as
            // the count above.
            auto seqs = c.prepare("SELECT sync_seq FROM " + table + " WHERE sync_seq IS NOT NULL");
            const int seq = seqs.columnIndex("sync_seq");
            while (seqs.step()) {
                total.seqSum += seqs.columnInt(seq);
            }
            out.totals[name] = total;
        }
    }
    // Counts transactions, not outbox rows: three queued rows of one transaction make 1.
    out.pendingTransactions =
        c.queryOne<std::int64_t>("SELECT count(DISTINCT txn_id) AS n FROM outbox").value_or(0);
    out.pulledOnce =
        c.queryOne<QString>("SELECT pulled_at FROM sync_cursor WHERE id = 1").has_value();
    return out;
}

// The clock is kept as a pointer to the caller's object, so it must outlive the verifier.
ChecksumVerifier::ChecksumVerifier(std::shared_ptr<db::ConnectionPool> pool,
                                   std::shared_ptr<ChecksumSource> source, Clock& clock,
                                   PullFn pull)
    : m_pool(std::move(pool)),
      m_source(std::move(source)),
      m_clock(&clock),
      m_pull(std::move(pull)) {}

// Checks every entry before anything is compared; one malformed entry fails the whole answer.
// Unknown table names are kept, as compareOnce() decides what to do with them.
std::vector<std::pair<QString, LocalTotals::Total>> ChecksumVerifier::parse(const json& answer) {
    const QString shape = QStringLiteral("CHECKSUM_SHAPE");
    if (!answer.is_object()) {
        throw PullFailure(shape, QStringLiteral("fn_sync_checksum returned ") +
                                     QString::fromLatin1(answer.type_name()) +
                                     QStringLiteral(", expected an object"));
    }
    const auto tables = answer.find("tables");
    if (tables == answer.end() || !tables->is_object()) {
        throw PullFailure(shape, QStringLiteral("checksum has no tables object"));
    }
    std::vector<std::pair<QString, LocalTotals::Total>> out;
    for (const auto& [table, entry] : tables->items()) {
        if (!entry.is_object()) {
            throw PullFailure(shape, QStringLiteral("malformed checksum entry"));
        }
        const QString name = QString::fromStdString(table);
        // Builds the failure without throwing it, so both refusals below carry the same text with
        // the offending entry.
        const auto notTotals = [&] {
            return PullFailure(shape, QStringLiteral("checksum for ") + name +
                                          QStringLiteral(" is not a count and a sum: ") +
                                          QString::fromStdString(entry.dump()));
        };
        const auto n = entry.find("n");
        const auto sum = entry.find("seq_sum");
        if (n == entry.end() || !n->is_number() || sum == entry.end()) {
            throw notTotals();
        }
        LocalTotals::Total total;
        // Accepts a count sent as a floating-point number, so 3.0 is read as 3.
        total.n = n->is_number_float() ? static_cast<std::int64_t>(n->get<double>())
                                       : (n->is_number_unsigned()
                                              ? static_cast<std::int64_t>(n->get<std::uint64_t>())
                                              : n->get<std::int64_t>());
        if (sum->is_number_integer()) {
            total.seqSum = storedSumOf(*sum);
        } else {
            // A sum that is not a string is judged by its JSON text, so null or 1.5 fails to
            // parse. A bare integer past 64 bits is read by the JSON library as floating point,
            // which is why large sums have to arrive as strings.
            const std::string text = sum->is_string() ? sum->get<std::string>() : sum->dump();
            const auto parsed = seqSumFrom(text);
            if (!parsed) {
                // Tells a sum that is too large from one that is no number, just to choose the
                // message: forty nines count as past 128 bits, "12a" as not a sum. A lone "-" has
                // no digit to fail the loop, so it is excluded separately below.
                bool digits = !text.empty();
                for (std::size_t i = text[0] == '-' ? 1 : 0; i < text.size(); ++i) {
                    digits = digits && text[i] >= '0' && text[i] <= '9';
                }
                if (digits && text != "-") {
                    throw PullFailure(shape, QStringLiteral("checksum for ") + name +
                                                 QStringLiteral(" has a sum past 128 bits: ") +
                                                 QString::fromStdString(text));
                }
                throw notTotals();
            }
            total.seqSum = *parsed;
        }
        out.emplace_back(name, total);
    }
    return out;
}

// Runs the cheap local conditions first and asks the backend only when all of them hold. While
// work is queued or rows lack a sync_seq, the two sides differ for ordinary reasons, and comparing
// would report a false divergence.
QCoro::Task<DivergenceReport> ChecksumVerifier::compareOnce() {
    const QDateTime now = m_clock->now().toUTC();
    if (!m_source->hasSession()) {
        co_return checksumNotCompared(DivergenceVerdict::deferred, now,
                                      QStringLiteral("لا توجد جلسة اتصال بعد"));
    }
    // The local totals are read before the backend is asked, so a change arriving in between can
    // look like a mismatch. The second look in verify() is there to settle such cases.
    auto reading = m_pool->read([](db::Connection& c) { return LocalTotals::read(c); });
    const LocalTotals local = co_await std::move(reading);
    if (!local.pulledOnce) {
        co_return checksumNotCompared(DivergenceVerdict::deferred, now,
                                      QStringLiteral("لم تكتمل أول مزامنة بعد"));
    }
    if (local.pendingTransactions >= 1) {
        co_return checksumNotCompared(DivergenceVerdict::deferred, now,
                                      QString::number(local.pendingTransactions) +
                                          QStringLiteral(" عملية بانتظار الرفع — التحقق مؤجّل"));
    }
    if (local.unsyncedRows >= 1) {
        co_return checksumNotCompared(
            DivergenceVerdict::deferred, now,
            QString::number(local.unsyncedRows) +
                QStringLiteral(" صفاً لم يعد من الخادم بعد — التحقق مؤجّل"));
    }
    std::vector<std::pair<QString, LocalTotals::Total>> server;
    std::optional<QString> failure;
    // Only the request and the parsing are covered. The local read above stays outside, so a
    // database error is not mistaken for an unreachable backend.
    try {
        auto call = m_source->checksum();
        const json answer = co_await std::move(call);
        server = parse(answer);
    } catch (...) {
        failure = pullFailureTextOf(std::current_exception());
    }
    if (failure) {
        co_return checksumNotCompared(DivergenceVerdict::unreachable, now, *failure);
    }
    DivergenceReport report;
    report.checkedAt = now;
    for (const auto& [table, total] : server) {
        // Tombstones are no table of LocalTotals; they are passed over without the warning that
        // other unknown names get, and are not counted as compared.
        if (table == QLatin1String("sync_tombstones")) {
            continue;
        }
        const auto mine = local.totals.find(table);
        if (mine == local.totals.end()) {
            checksumLog().warning(QStringLiteral("Checksum skipped unknown table ") + table);
            continue;
        }
        ++report.tablesCompared;
        // Count and sum must both agree. Three rows with sequences 10, 20 and 30 sum to 60; if the
        // backend has since moved the last to 31, both sides still count 3 but the sums are 60 and
        // 61.
        if (mine->second != total) {
            report.deltas.push_back(
                {table, mine->second.n, total.n, mine->second.seqSum, total.seqSum});
        }
    }
    if (report.tablesCompared == 0) {
        // An answer that names none of our tables says nothing about them:
        // taken as a match it would clear a stored divergence.
        std::int64_t rows = 0;
        for (const auto& [table, total] : local.totals) {
            rows += total.n;
        }
        // With no local rows there is nothing such an answer could hide, so the check goes on and
        // ends as a match over zero tables.
        if (rows > 0) {
            co_return checksumNotCompared(
                DivergenceVerdict::unreachable, now,
                PullFailure(QStringLiteral("CHECKSUM_EMPTY"),
                            QStringLiteral("the checksum compared no table while ") +
                                QString::number(rows) + QStringLiteral(" local row(s) exist"))
                    .toString());
        }
    }
    report.verdict = report.deltas.empty() ? DivergenceVerdict::match : DivergenceVerdict::diverged;
    co_return report;
}

// Reads the stored report, compares, and on a mismatch pulls and compares again. What is stored
// then depends on the last outcome: match and diverged always replace the record, while deferred
// and unreachable do so only if the record is not a divergence.
QCoro::Task<DivergenceReport> ChecksumVerifier::verify() {
    auto reading = storedReport();
    const std::optional<DivergenceReport> stored = co_await std::move(reading);
    auto first = compareOnce();
    DivergenceReport report = co_await std::move(first);
    if (report.verdict == DivergenceVerdict::diverged) {
        checksumLog().warning(QStringLiteral("Checksum mismatch, pulling before a second look: ") +
                              deltasText(report.deltas));
        try {
            auto pulling = m_pull();
            co_await std::move(pulling);
        } catch (...) {
            // A failed pull is only logged; the second comparison still runs and decides the
            // outcome.
            checksumLog().warning(QStringLiteral("Pull before the second look failed: ") +
                                  pullFailureTextOf(std::current_exception()));
        }
        auto second = compareOnce();
        // The second outcome replaces the first, even when it is deferred or unreachable.
        report = co_await std::move(second);
    }
    if (report.verdict == DivergenceVerdict::deferred ||
        report.verdict == DivergenceVerdict::unreachable) {
        if (stored && stored->verdict == DivergenceVerdict::diverged) {
            // Returned without being stored, so the record keeps its original deltas and
            // checked_at, and the stale mark lives only in the returned copy.
            DivergenceReport kept = *stored;
            kept.stale = true;
            co_return kept;
        }
        auto storing = store(report);
        co_await std::move(storing);
        co_return report;
    }
    if (report.verdict == DivergenceVerdict::match) {
        checksumLog().info(QStringLiteral("Checksum matched across ") +
                           QString::number(report.tablesCompared) + QStringLiteral(" tables"));
    } else {
        checksumLog().severe(QStringLiteral("DIVERGENCE across ") +
                             QString::number(report.deltas.size()) + QStringLiteral(" table(s): ") +
                             deltasText(report.deltas));
    }
    // Storing a match overwrites an earlier divergence, which is how a resolved one is cleared.
    auto storing = store(report);
    co_await std::move(storing);
    co_return report;
}

QCoro::Task<std::optional<DivergenceReport>> ChecksumVerifier::storedReport() {
    auto reading = m_pool->read([](db::Connection& c) {
        return c.queryOne<QString>("SELECT value FROM device_state WHERE id = ?", {kDivergenceKey});
    });
    const std::optional<QString> text = co_await std::move(reading);
    if (!text) {
        co_return std::nullopt;
    }
    // Parsing without exceptions turns broken text into a discarded value. That is not an object,
    // so fromJson() gives none and a damaged record is treated like a missing one.
    const json parsed = json::parse(text->toStdString(), nullptr, false);
    co_return DivergenceReport::fromJson(parsed);
}

// After this, storedReport() finds nothing, so a later check that cannot compare no longer hands
// back the old divergence.
void ChecksumVerifier::clear(db::Connection& c) {
    c.exec("DELETE FROM device_state WHERE id = ?", {kDivergenceKey});
}

// Keeps a single row, inserted the first time and overwritten afterwards. Its updated_at is the
// time of writing, while checked_at inside the value is when the comparison began.
QCoro::Task<> ChecksumVerifier::store(DivergenceReport report) {
    const QString value = QString::fromStdString(report.toJson().dump());
    const QString now = canonicalInstantText(m_clock->now());
    auto write = m_pool->write([value, now](db::Connection& c) {
        c.exec(
            "INSERT INTO device_state (id, value, updated_at) VALUES (?, ?, ?) ON CONFLICT (id) "
            "DO UPDATE SET value = excluded.value, updated_at = excluded.updated_at",
            {kDivergenceKey, value, now});
    });
    co_await std::move(write);
}

}  // namespace velora::sync
