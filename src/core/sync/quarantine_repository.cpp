/*
 * Lists transactions held in sync_failures and carries out what is decided about them: back to the
 * outbox, dropped, undone locally, or posted late into a closed drawer. Rows become
 * QuarantinedTransaction values, whose diagnosis steers the late post and the self-healing. The
 * actions take a row only while its resolved_at is NULL, so a second action on a settled row
 * changes nothing. Rows belong together through the txn_id inside their payload, and most actions
 * settle all open rows of that id at once. Self-healing depends on the review list being built
 * first and keeps its counts in device state.
 */
#include "core/sync/quarantine_repository.h"

#include "core/database/connection_pool.h"
#include "core/database/device_state.h"
#include "core/database/schema/schema_catalog.h"
#include "core/database/synced_transaction.h"
#include "core/sync/push_transport.h"
#include "core/utils/error_text.h"
#include "core/utils/instant_text.h"
#include "core/utils/logger.h"

#include "domain/common/new_id.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace velora::sync {

using json = nlohmann::ordered_json;

namespace cancel_block {
// Each text is spelled like its enumerator, so the result stays stable if the order of the
// enumerators changes.
QString name(CancelBlock block) {
    switch (block) {
        case CancelBlock::notOpen:
            return QStringLiteral("notOpen");
        case CancelBlock::editsExistingRows:
            return QStringLiteral("editsExistingRows");
        case CancelBlock::usedSince:
            return QStringLiteral("usedSince");
        case CancelBlock::drawerClosed:
            return QStringLiteral("drawerClosed");
        case CancelBlock::daySealed:
            return QStringLiteral("daySealed");
        case CancelBlock::pendingEdits:
            return QStringLiteral("pendingEdits");
    }
    // Reached by a value that none of the cases names; it then reads as notOpen.
    return QStringLiteral("notOpen");
}
}  // namespace cancel_block

namespace {

// The logger is built at the first call, which keeps it independent of the order in which static
// objects of other files are initialised.
const Logger& heldLog() {
    static const Logger logger(QStringLiteral("quarantine"));
    return logger;
}

// Device state entry that holds the ledger of automatic reposts. autoHeal writes it and
// autoHealedSince reads it; under another key the counts so far would be lost and the limits would
// start over.
const QString kHealLedgerKey = QStringLiteral("quarantine_autoheal");

// heldParse reads its columns by name, so each one it asks for has to be in this list, which all
// SELECTs that feed it share.
constexpr const char* kHeldColumns =
    "id, op, target_table, target_id, sqlstate, message, payload, created_at, reported, "
    "refused_table, resolved_at, resolution";

// The transaction id of a stored payload, read by SQL; NULL for a payload
// that is not JSON or has no such key. Compared with a text id, a value of
// another type never matches.
constexpr const char* kHeldTxnIdSql =
    "CASE WHEN json_valid(payload) THEN json_extract(payload, '$.txn_id') END";

// Several values bound as one JSON array: a set of any size stays one
// parameter, far below SQLite's limit on variables.
QString heldJsonList(const QStringList& values) {
    // Starting from an explicit array matters for an empty list: it dumps as [], while a default
    // json value would dump as null. Two ids a and b become ["a","b"], which json_each turns back
    // into two rows.
    json list = json::array();
    for (const QString& v : values) {
        list.push_back(v.toStdString());
    }
    return QString::fromStdString(list.dump());
}

// Keeps the first occurrence of each value and the order of the input: b, a, b becomes b, a.
QStringList heldDistinct(const QStringList& values) {
    QStringList out;
    QSet<QString> seen;
    for (const QString& v : values) {
        if (!seen.contains(v)) {
            seen.insert(v);
            out.push_back(v);
        }
    }
    return out;
}

// Empty when the value is not an object, the key is missing or its value is not a string, so a
// numeric pk counts as no pk. Callers compare the result directly with a literal, and an empty
// result is then unequal to it.
std::optional<QString> heldText(const json& object, const char* key) {
    if (!object.is_object()) {
        return std::nullopt;
    }
    const auto it = object.find(key);
    return it != object.end() && it->is_string()
               ? std::optional<QString>(QString::fromStdString(it->get<std::string>()))
               : std::nullopt;
}

// A damaged payload does not lose the row: it still comes back with its columns, but without a
// transaction id or operations. Actions that need those test for them and decline.
QuarantinedTransaction heldParse(const db::Row& row, const QDateTime& now) {
    QuarantinedTransaction t;
    t.id = row.get<QString>("id");
    const auto created = row.get<std::optional<QString>>("created_at");
    const auto createdAt = created ? parseInstant(*created) : std::nullopt;
    // A missing or unreadable created_at falls back to the caller's current time, so createdAt
    // holds a value either way.
    t.createdAt = createdAt ? *createdAt : now.toUTC();
    const auto payload = row.get<std::optional<QString>>("payload");
    if (payload) {
        // With exceptions turned off, bad JSON yields a discarded value instead of a throw, so one
        // broken row cannot stop the reading of a whole list.
        const json parsed = json::parse(payload->toStdString(), nullptr, false);
        if (parsed.is_discarded()) {
            heldLog().severe(QStringLiteral("Quarantine ") + t.id +
                             QStringLiteral(" payload will not parse: not valid JSON"));
        } else if (parsed.is_object()) {
            t.txnId = heldText(parsed, "txn_id");
            const auto ops = parsed.find("ops");
            if (ops != parsed.end() && ops->is_array()) {
                for (const json& o : *ops) {
                    // Entries that are not objects are dropped here, because later code looks up
                    // keys such as table and pk on each operation.
                    if (o.is_object()) {
                        t.ops.push_back(o);
                    }
                }
            }
        }
    }
    t.op = row.get<std::optional<QString>>("op");
    t.targetTable = row.get<std::optional<QString>>("target_table");
    t.targetId = row.get<std::optional<QString>>("target_id");
    t.sqlstate = row.get<std::optional<QString>>("sqlstate");
    t.message = row.get<std::optional<QString>>("message");
    t.refusedTable = row.get<std::optional<QString>>("refused_table");
    // NULL counts as 0, so a row without the flag is treated as not yet reported and
    // latePostParsed turns it away.
    t.reported = row.get<std::optional<std::int64_t>>("reported").value_or(0) == 1;
    const auto resolved = row.get<std::optional<QString>>("resolved_at");
    t.resolvedAt = resolved ? parseInstant(*resolved) : std::nullopt;
    t.resolution = row.get<std::optional<QString>>("resolution");
    return t;
}

// Gives nothing for an unknown id and for a row already resolved. The actions call it inside their
// own write, so they decide on the row as it is then and not on what a list showed earlier.
std::optional<QuarantinedTransaction> heldOpenRow(db::Connection& c, const QString& rowId,
                                                  const QDateTime& now) {
    const std::string sql = std::string("SELECT ") + kHeldColumns +
                            " FROM sync_failures WHERE id = ? AND resolved_at IS NULL";
    return c.queryOne(sql, {rowId}, [&now](const db::Row& row) { return heldParse(row, now); });
}

// Resolves every open row of the transaction; their ids.
std::vector<QString> heldResolveAll(db::Connection& c, const QString& txnId,
                                    const QString& resolution, const QString& now) {
    // Rows already resolved keep their first resolution and time. A row whose payload is not JSON
    // yields NULL for the id, which equals nothing, so it is never swept up here.
    const std::string sql = std::string(
                                "UPDATE sync_failures SET resolved_at = ?, resolution = ? WHERE "
                                "resolved_at IS NULL AND ") +
                            kHeldTxnIdSql + " = ? RETURNING id";
    return c.queryAll(sql, {now, resolution, txnId},
                      [](const db::Row& row) { return row.get<QString>("id"); });
}

// What a repost did, for the log: held is the operation count of the row, requeued the outbox rows
// written, and siblings the other rows resolved along with the one asked for.
struct HeldRepost {
    int held = 0;
    int requeued = 0;
    int siblings = 0;
};

// Puts the operations back into the outbox and resolves the held rows in the same write, so the
// transaction moves from one place to the other. An empty result means that nothing was changed.
std::optional<HeldRepost> heldRepostIn(db::Connection& c, const QString& rowId,
                                       const QDateTime& nowInstant, const QString& now) {
    const auto txn = heldOpenRow(c, rowId, nowInstant);
    if (!txn) {
        return std::nullopt;
    }
    // Without an id or operations there is nothing to send again; the row stays open so that it
    // can still be discarded.
    if (!txn->txnId || txn->ops.empty()) {
        heldLog().severe(QStringLiteral("Cannot repost ") + rowId +
                         QStringLiteral(": no transaction in the payload"));
        return std::nullopt;
    }
    HeldRepost result;
    result.held = txn->opCount();
    // If the outbox already holds rows under this id, inserting them again would queue every
    // operation twice. The held rows are then only resolved and requeued stays 0.
    const bool queued =
        c.queryOne<bool>("SELECT 1 FROM outbox WHERE txn_id = ? LIMIT 1", {*txn->txnId})
            .value_or(false);
    if (!queued) {
        const json ops = collapseRepeatedOps(txn->ops);
        for (const json& o : ops) {
            const auto payload = o.find("payload");
            // A missing payload and a JSON null are both stored as SQL NULL; dumping the latter
            // would write the text null instead.
            const db::SqlValue payloadText =
                payload == o.end() || payload->is_null()
                    ? db::SqlValue(nullptr)
                    : db::SqlValue(QString::fromStdString(payload->dump()));
            // The rows keep their old transaction id, which ties them together in the outbox and
            // lets a later refusal be counted as another attempt of the same transaction. Only
            // created_at is new.
            c.exec(
                "INSERT INTO outbox (txn_id, table_name, op, pk, payload, created_at) VALUES (?, "
                "?, ?, ?, ?, ?)",
                {*txn->txnId, heldText(o, "table"), heldText(o, "op"), heldText(o, "pk"),
                 payloadText, now});
            ++result.requeued;
        }
    }
    const auto resolved = heldResolveAll(c, *txn->txnId, QStringLiteral("reposted"), now);
    // The row that was asked for is among the returned ids and is left out: with A, B and C
    // resolved for a repost of A, siblings is 2.
    result.siblings = static_cast<int>(std::count_if(
        resolved.begin(), resolved.end(), [&rowId](const QString& id) { return id != rowId; }));
    return result;
}

// The held count is added only where it differs from the requeued one, which happens when repeated
// operations were collapsed or the transaction was already queued: "0 operation(s) requeued of 3
// held".
void heldLogRepost(const QString& rowId, const HeldRepost& r) {
    QString text = QStringLiteral("Reposted ") + rowId + QStringLiteral(": ") +
                   QString::number(r.requeued) + QStringLiteral(" operation(s) requeued");
    if (r.requeued != r.held) {
        text += QStringLiteral(" of ") + QString::number(r.held) + QStringLiteral(" held");
    }
    if (r.siblings > 0) {
        text += QStringLiteral(", ") + QString::number(r.siblings) +
                QStringLiteral(" duplicate row(s) of the same transaction resolved with it");
    }
    heldLog().info(text);
}

// The tables a cancel may delete from and look into: the captured ones.
bool heldIsSyncedTable(const QString& table) {
    return db::findSyncedTable(table.toStdString()) != nullptr;
}

// Quotes inside the name are not doubled, so only names from the schema catalogue, or names
// checked against it with heldIsSyncedTable, may be passed in.
QString heldQuoted(const std::string& name) {
    return QLatin1Char('"') + QString::fromStdString(name) + QLatin1Char('"');
}

// Runs all its checks before the first DELETE and returns the first reason that forbids the
// cancel, or nothing once the rows are deleted and the held rows resolved. The order decides which
// reason is shown when several apply. The tables touched are added to noted.
std::optional<CancelBlock> heldCancelIn(db::Connection& c, const QString& rowId,
                                        const QDateTime& nowInstant, const QString& now,
                                        QStringList& noted) {
    const auto txn = heldOpenRow(c, rowId, nowInstant);
    if (!txn || !txn->txnId || txn->ops.empty()) {
        return CancelBlock::notOpen;
    }
    const json ops = collapseRepeatedOps(txn->ops);
    QStringList inserted;
    // Collects the keys of the rows this transaction created itself; only those can be undone by
    // deleting them.
    for (const json& o : ops) {
        const auto pk = heldText(o, "pk");
        if (pk && heldText(o, "op") == QLatin1String("insert")) {
            inserted.push_back(*pk);
        }
    }
    inserted = heldDistinct(inserted);
    const QSet<QString> insertedSet(inserted.begin(), inserted.end());
    // An update or delete is acceptable only on a row inserted by the same transaction. Inserting
    // sale S and then updating S passes, while also updating an older product P returns
    // editsExistingRows, since the former values of P are not in reach here.
    for (const json& o : ops) {
        if (heldText(o, "op") != QLatin1String("insert")) {
            const auto pk = heldText(o, "pk");
            if (!pk || !insertedSet.contains(*pk)) {
                return CancelBlock::editsExistingRows;
            }
        }
    }
    QStringList shiftIds, dates;
    for (const json& o : ops) {
        // Operations without an object as payload name neither a shift nor a day and so do not
        // take part in the two checks below.
        const auto payload = o.find("payload");
        if (payload == o.end() || !payload->is_object()) {
            continue;
        }
        if (const auto s = heldText(*payload, "shift_id")) {
            shiftIds.push_back(*s);
        }
        if (const auto d = heldText(*payload, "business_date")) {
            dates.push_back(*d);
        }
    }
    for (const QString& shiftId : heldDistinct(shiftIds)) {
        // A shift that is not in the local table does not block. One with a NULL status does,
        // since the coalesce turns it into an empty text, which is not "open".
        const auto status =
            c.queryOne<QString>("SELECT coalesce(status, '') FROM shifts WHERE id = ?", {shiftId});
        if (status && *status != QLatin1String("open")) {
            return CancelBlock::drawerClosed;
        }
    }
    for (const QString& date : heldDistinct(dates)) {
        // A closure that was reopened no longer seals its day; only one with reopened_at still
        // NULL blocks the cancel.
        if (c.queryOne<bool>(
                 "SELECT 1 FROM day_closures WHERE business_date = ? AND reopened_at IS NULL",
                 {date})
                .value_or(false)) {
            return CancelBlock::daySealed;
        }
    }
    if (!inserted.isEmpty()) {
        // Anything recorded since that refers to a row of the transaction
        // (a sale from its batch). The ids go in as one JSON array, however
        // many lines the transaction has.
        const QString ids = heldJsonList(inserted);
        // The tables to search come from the catalogue, so a newly synced table is covered without
        // a change here.
        for (const db::TableDef& table : db::syncedTables()) {
            QStringList refs;
            bool hasId = false;
            for (const db::ColumnDef& column : table.columns) {
                hasId = hasId || column.name == "id";
                const std::string& n = column.name;
                // References are recognised by the column name: longer than three characters and
                // ending in _id, so batch_id counts and id does not. pharmacy_id is left out of
                // the search.
                if (n != "pharmacy_id" && n.size() > 3 && n.compare(n.size() - 3, 3, "_id") == 0) {
                    refs.push_back(heldQuoted(n) +
                                   QStringLiteral(" IN (SELECT value FROM json_each(?1))"));
                }
            }
            if (refs.isEmpty()) {
                continue;
            }
            // For a table with sale_id and batch_id the condition reads ("sale_id" IN (…) OR
            // "batch_id" IN (…)). Each list is the same numbered parameter ?1, so one bound value
            // serves however many columns there are.
            QString sql = QStringLiteral("SELECT 1 FROM ") + heldQuoted(table.name) +
                          QStringLiteral(" WHERE (") + refs.join(QStringLiteral(" OR ")) +
                          QLatin1Char(')');
            // Rows of the transaction refer to each other, as a line does to its header. Without
            // this exclusion the transaction would count as a later use of itself.
            if (hasId) {
                sql += QStringLiteral(" AND id NOT IN (SELECT value FROM json_each(?1))");
            }
            sql += QStringLiteral(" LIMIT 1");
            if (c.queryOne<bool>(sql.toStdString(), {ids}).value_or(false)) {
                return CancelBlock::usedSince;
            }
        }
        // A later change of one of its rows that still waits to be sent, in
        // the outbox or held itself: deleting the row would leave it
        // pointing at nothing.
        QStringList keys;
        for (const json& o : ops) {
            const auto pk = heldText(o, "pk");
            const auto table = heldText(o, "table");
            if (pk && table && insertedSet.contains(*pk)) {
                // Table and key are joined by the control character 0x1f, which is char(31) in the
                // SQL below. Both sides must use the same separator or no pending change would be
                // found.
                keys.push_back(*table + QChar(0x1f) + *pk);
            }
        }
        const QString keyList = heldJsonList(heldDistinct(keys));
        if (c.queryOne<bool>("SELECT 1 FROM outbox WHERE table_name || char(31) || pk IN (SELECT "
                             "value FROM json_each(?)) LIMIT 1",
                             {keyList})
                .value_or(false)) {
            return CancelBlock::pendingEdits;
        }
        const QSet<QString> keySet(keys.begin(), keys.end());
        // The coalesce keeps rows without a readable id in the result: NULL <> ? would be NULL and
        // drop them, while '' <> ? is true. Other rows of this same transaction are left out, as
        // they are resolved together with it.
        const std::string others = std::string(
                                       "SELECT id, payload FROM sync_failures WHERE resolved_at "
                                       "IS NULL AND coalesce(") +
                                   kHeldTxnIdSql + ", '') <> ?";
        const auto pending = c.queryAll(others, {*txn->txnId}, [&](const db::Row& row) {
            const auto payload = row.get<std::optional<QString>>("payload");
            // A missing payload becomes a JSON null and bad JSON a discarded value; neither is an
            // object, so such a row answers false instead of throwing.
            const json parsed =
                payload ? json::parse(payload->toStdString(), nullptr, false) : json();
            if (!parsed.is_object() || !parsed.contains("ops") || !parsed["ops"].is_array()) {
                return false;
            }
            for (const json& o : parsed["ops"]) {
                const auto pk = heldText(o, "pk");
                const auto table = heldText(o, "table");
                if (pk && table && keySet.contains(*table + QChar(0x1f) + *pk)) {
                    return true;
                }
            }
            return false;
        });
        // The query yields one flag per held row, and a single true is enough to refuse.
        if (std::find(pending.begin(), pending.end(), true) != pending.end()) {
            return CancelBlock::pendingEdits;
        }
    }
    // Runs backwards so that rows written last go first: a line is deleted before the header it
    // points to. A row that was both inserted and updated comes up twice, and the second DELETE
    // simply finds nothing.
    for (auto it = ops.rbegin(); it != ops.rend(); ++it) {
        const auto table = heldText(*it, "table");
        const auto pk = heldText(*it, "pk");
        // The table name comes from the stored payload and ends up in the SQL text, so only names
        // known to the catalogue get through; other operations are skipped.
        if (!table || !pk || !heldIsSyncedTable(*table)) {
            continue;
        }
        c.exec((QStringLiteral("DELETE FROM ") + heldQuoted(table->toStdString()) +
                QStringLiteral(" WHERE id = ?"))
                   .toStdString(),
               {*pk});
        if (!noted.contains(*table)) {
            noted.push_back(*table);
        }
    }
    // All open rows of the transaction are settled, not just the one asked for; a sibling left
    // open could otherwise be reposted after its rows are gone.
    heldResolveAll(c, *txn->txnId, QStringLiteral("discarded"), now);
    return std::nullopt;
}

// Reads an object that maps a transaction id to a pair of count and instant. Missing, empty or
// unreadable text gives an empty ledger, and a malformed entry is dropped on its own, so the
// transactions concerned start again from zero.
QuarantineRepository::HealLedger heldLedgerFrom(const std::optional<QString>& stored) {
    QuarantineRepository::HealLedger ledger;
    if (!stored || stored->isEmpty()) {
        return ledger;
    }
    const json value = json::parse(stored->toStdString(), nullptr, false);
    if (!value.is_object()) {
        return ledger;
    }
    for (const auto& [key, entry] : value.items()) {
        // The size is tested before the elements are read, and both types before they are
        // converted, since a get of the wrong type would throw.
        if (!entry.is_array() || entry.size() != 2 || !entry[0].is_number_integer() ||
            !entry[1].is_string()) {
            continue;
        }
        const auto at = parseInstant(QString::fromStdString(entry[1].get<std::string>()));
        if (!at) {
            continue;
        }
        ledger[QString::fromStdString(key)] = {static_cast<int>(entry[0].get<std::int64_t>()), *at};
    }
    return ledger;
}

}  // namespace

// Reads the clock at each call, so a method that stamps several rows takes the text once and
// passes it on.
QString QuarantineRepository::nowText() const {
    return canonicalInstantText(m_clock.now());
}

// Gives 0 when the query returns no value or one that is not an integer.
std::int64_t QuarantineRepository::openCount(db::Connection& c) {
    const auto value = c.queryValue(kOpenCountSql);
    return value && std::holds_alternative<std::int64_t>(*value) ? std::get<std::int64_t>(*value)
                                                                 : 0;
}

QCoro::Task<std::int64_t> QuarantineRepository::openCount() {
    return m_pool->read([](db::Connection& c) { return openCount(c); });
}

// Loads the rows first, then looks up names, sealed days and shift numbers once for the whole
// list, and finally fills each entry from those maps. healsItself relies on the fields set here.
std::vector<QuarantinedTransaction> QuarantineRepository::openForReview(db::Connection& c,
                                                                        const QDateTime& now) {
    // Reposted rows are left out. The first sort key is 0 for open rows and 1 for discarded ones,
    // so open rows come first, oldest at the top, and the limit cuts off discarded rows before
    // open ones.
    const std::string listSql =
        std::string("SELECT ") + kHeldColumns +
        " FROM sync_failures WHERE resolved_at IS NULL OR resolution = 'discarded' ORDER BY "
        "resolved_at IS NOT NULL, created_at LIMIT ?";
    std::vector<QuarantinedTransaction> list =
        c.queryAll(listSql, {std::int64_t{kReviewLimit}},
                   [&now](const db::Row& row) { return heldParse(row, now); });
    if (list.empty()) {
        return list;
    }

    // Attempts: every row of a transaction id counts, however it ended.
    QHash<QString, int> attempts;
    // Counts over the whole table and not only over the listed rows, so reposted rows add to the
    // number. The type test drops the group of rows without an id and ids that are not text.
    const std::string attemptsSql = std::string("SELECT txn, n FROM (SELECT ") + kHeldTxnIdSql +
                                    " AS txn, count(*) AS n FROM sync_failures GROUP BY txn) "
                                    "WHERE typeof(txn) = 'text'";
    for (const auto& [txn, n] : c.queryAll(attemptsSql, {}, [](const db::Row& row) {
             return std::pair(row.get<std::optional<QString>>("txn"), row.get<std::int64_t>("n"));
         })) {
        if (txn) {
            attempts.insert(*txn, static_cast<int>(n));
        }
    }

    QHash<QString, QString> names;
    for (const auto& [id, name] :
         c.queryAll("SELECT id, full_name FROM profiles", {}, [](const db::Row& row) {
             return std::pair(row.get<QString>("id"),
                              row.get<std::optional<QString>>("full_name").value_or(QString()));
         })) {
        // Blank names are not stored, so the reporter stays unset instead of being shown as an
        // empty text.
        if (!name.trimmed().isEmpty()) {
            names.insert(id, name.trimmed());
        }
    }

    QStringList productIds, days, shiftIds;
    std::vector<QuarantineDiagnosis> diagnoses;
    diagnoses.reserve(list.size());
    // Each diagnosis is worked out once and kept at the index of its row; the last loop reads both
    // lists with the same index, so neither may be reordered or filtered in between.
    for (const QuarantinedTransaction& t : list) {
        productIds += t.productIds();
        diagnoses.push_back(t.diagnosis());
        if (diagnoses.back().day) {
            days.push_back(*diagnoses.back().day);
        }
        if (diagnoses.back().shiftId) {
            shiftIds.push_back(*diagnoses.back().shiftId);
        }
    }
    QHash<QString, QString> products;
    if (!productIds.isEmpty()) {
        for (const auto& [id, name] : c.queryAll(
                 "SELECT id, name, name_ar FROM products WHERE id IN (SELECT value FROM "
                 "json_each(?))",
                 {heldJsonList(heldDistinct(productIds))}, [](const db::Row& row) {
                     QString name = row.get<std::optional<QString>>("name").value_or(QString());
                     // The Arabic name stands in when the main one is blank; a product with
                     // neither is left out of the map.
                     if (name.trimmed().isEmpty()) {
                         name = row.get<std::optional<QString>>("name_ar").value_or(QString());
                     }
                     return std::pair(row.get<QString>("id"), name.trimmed());
                 })) {
            if (!name.isEmpty()) {
                products.insert(id, name);
            }
        }
    }
    QSet<QString> sealed;
    if (!days.isEmpty()) {
        for (const QString& day :
             c.queryAll("SELECT DISTINCT business_date FROM day_closures WHERE reopened_at IS NULL "
                        "AND business_date IN (SELECT value FROM json_each(?))",
                        {heldJsonList(heldDistinct(days))},
                        [](const db::Row& row) { return row.get<QString>("business_date"); })) {
            sealed.insert(day);
        }
    }
    QHash<QString, QString> shiftNos;
    if (!shiftIds.isEmpty()) {
        // Shifts whose number is not text are filtered out in SQL, because the row reader below
        // takes shift_no as a text that must be there.
        for (const auto& [id, no] :
             c.queryAll("SELECT id, shift_no FROM shifts WHERE typeof(shift_no) = 'text' AND id IN "
                        "(SELECT value FROM json_each(?))",
                        {heldJsonList(heldDistinct(shiftIds))}, [](const db::Row& row) {
                            return std::pair(row.get<QString>("id"), row.get<QString>("shift_no"));
                        })) {
            shiftNos.insert(id, no);
        }
    }

    QHash<QString, QString> creators;
    // Maps each record id to the held row that would create it. Resolved rows are passed over,
    // since nobody needs to wait for them. If two open rows create the same id, the one later in
    // the list replaces the earlier.
    for (const QuarantinedTransaction& t : list) {
        if (t.resolvedAt) {
            continue;
        }
        for (const QString& id : t.createdIds()) {
            creators.insert(id, t.id);
        }
    }

    for (std::size_t i = 0; i < list.size(); ++i) {
        QuarantinedTransaction& t = list[i];
        const QuarantineDiagnosis& d = diagnoses[i];
        // A row without a transaction id cannot be matched to others and counts as one attempt.
        // Three rows with the same id show 3 on each of them.
        t.attempts = t.txnId ? attempts.value(*t.txnId, 1) : 1;
        // created_by has precedence; reported_by is asked only when the document has none.
        auto by = t.documentText("created_by");
        if (!by) {
            by = t.documentText("reported_by");
        }
        if (by && names.contains(*by)) {
            t.reporterName = names.value(*by);
        }
        for (const QString& id : t.productIds()) {
            if (products.contains(id)) {
                t.productNames.push_back(products.value(id));
            }
        }
        // Set only when the diagnosis names a day; healsItself tests this field before it reposts
        // a transaction refused for a sealed day.
        if (d.day) {
            t.daySealed = sealed.contains(*d.day);
        }
        if (d.shiftId && shiftNos.contains(*d.shiftId)) {
            t.shiftNo = shiftNos.value(*d.shiftId);
        }
        // If held row A creates a batch and held row B failed because that batch is missing, B
        // gets A in blockedBy. A row does not block itself, and a blocker is named once however
        // many of its records are referred to. Only blockers within the listed rows are found.
        if (!t.resolvedAt && d.cause == QuarantineCause::missingRecord) {
            for (const QString& ref : t.referencedIds()) {
                const auto creator = creators.constFind(ref);
                if (creator != creators.constEnd() && *creator != t.id &&
                    !t.blockedBy.contains(*creator)) {
                    t.blockedBy.push_back(*creator);
                }
            }
        }
    }
    return list;
}

QCoro::Task<std::vector<QuarantinedTransaction>> QuarantineRepository::openForReview() {
    // The time is taken here and captured by value, so the read needs nothing from this stack
    // frame when it runs later.
    const QDateTime now = m_clock.now();
    return m_pool->read([now](db::Connection& c) { return openForReview(c, now); });
}

// The check runs inside the write, on the same connection as the change. Its result is not looked
// at, so it can refuse only by throwing, which ends the body before anything is changed. False
// means that the row was no longer open or held no usable transaction.
QCoro::Task<bool> QuarantineRepository::repost(QString rowId, HeldRightCheck check) {
    const QDateTime nowInstant = m_clock.now();
    const QString now = nowText();
    auto write = m_pool->write([rowId, nowInstant, now, check](db::Connection& c) {
        if (check)
            check(c);
        return heldRepostIn(c, rowId, nowInstant, now);
    });
    const std::optional<HeldRepost> done = co_await std::move(write);
    if (!done) {
        co_return false;
    }
    heldLogRepost(rowId, *done);
    co_return true;
}

// Resolves this one row and leaves other rows of the same transaction open, unlike repost. The
// payload is not read, so a row with a broken one can be discarded too, and the local records it
// describes stay in place.
QCoro::Task<bool> QuarantineRepository::discard(QString rowId, HeldRightCheck check) {
    const QString now = nowText();
    auto write = m_pool->write([rowId, now, check](db::Connection& c) {
        if (check)
            check(c);
        // RETURNING yields an id only if the row was still open, so a second discard gives false
        // and keeps the time of the first.
        return c
            .queryOne<QString>(
                "UPDATE sync_failures SET resolved_at = ?, resolution = 'discarded' WHERE id = ? "
                "AND resolved_at IS NULL RETURNING id",
                {now, rowId})
            .has_value();
    });
    const bool discarded = co_await std::move(write);
    if (discarded) {
        heldLog().severe(QStringLiteral("Quarantined transaction ") + rowId +
                         QStringLiteral(" discarded"));
    }
    co_return discarded;
}

// An empty result means success; a value is the reason why nothing was changed. Deletes and the
// resolution share one transaction, so records cannot vanish while the held row stays open.
QCoro::Task<std::optional<CancelBlock>> QuarantineRepository::cancelAndUndo(QString rowId,
                                                                            HeldRightCheck check) {
    const QDateTime nowInstant = m_clock.now();
    const QString now = nowText();
    // Shared between the write body and this coroutine: the body fills the list, and it is read
    // for the log only after the write has finished.
    auto noted = std::make_shared<QStringList>();
    auto write =
        db::applyTransaction(*m_pool, [rowId, nowInstant, now, noted, check](db::Connection& c) {
            if (check)
                check(c);
            auto block = heldCancelIn(c, rowId, nowInstant, now, *noted);
            if (block) {
                // Nothing of a refused cancel may stay: the body has only read
                // so far, but the whole transaction goes back all the same.
                noted->clear();
            }
            return block;
        });
    const std::optional<CancelBlock> block = co_await std::move(write);
    if (!block) {
        heldLog().severe(QStringLiteral("Cancelled held transaction ") + rowId +
                         QStringLiteral(" and took its rows out of ") +
                         noted->join(QStringLiteral(", ")));
    }
    co_return block;
}

// Asks about day_closures only: true while a day closing or reopening still waits in the outbox,
// whatever else is queued there.
QCoro::Task<bool> QuarantineRepository::isQueued() {
    return m_pool->read([](db::Connection& c) {
        return c.queryOne<bool>("SELECT 1 FROM outbox WHERE table_name = 'day_closures' LIMIT 1")
            .value_or(false);
    });
}

// Reads the row and runs the check first, then hands over to latePostParsed. The read is finished
// before the server is called, so no connection is held during the network wait.
QCoro::Task<LatePostOutcome> QuarantineRepository::latePost(QString rowId,
                                                            std::shared_ptr<LatePostSink> sink,
                                                            std::optional<QString> terminalId,
                                                            HeldRightCheck check) {
    if (!sink->hasSession()) {
        co_return LatePostOutcome{LatePostResult::noSession, std::nullopt, std::nullopt};
    }
    const QDateTime now = m_clock.now();
    auto read = m_pool->read([rowId, now, check](db::Connection& c) {
        if (check)
            check(c);
        return heldOpenRow(c, rowId, now);
    });
    std::optional<QuarantinedTransaction> txn = co_await std::move(read);
    if (!txn) {
        co_return LatePostOutcome{LatePostResult::notApplicable, std::nullopt, std::nullopt};
    }
    auto posting = latePostParsed(std::move(*txn), sink, terminalId);
    LatePostOutcome outcome = co_await std::move(posting);
    co_return outcome;
}

// Shared by latePost and resendAfterReopen; the latter may pass a row that is already resolved, so
// this method does not ask for an open one. The held rows change only after a clear answer:
// applied resolves them, a refusal for another cause files them anew, and a failed call leaves
// them alone.
QCoro::Task<LatePostOutcome> QuarantineRepository::latePostParsed(
    QuarantinedTransaction txn, std::shared_ptr<LatePostSink> sink,
    std::optional<QString> terminalId) {
    // Tested again although latePost has done so, because the session may have ended during the
    // read and resendAfterReopen comes here directly.
    if (!sink->hasSession()) {
        co_return LatePostOutcome{LatePostResult::noSession, std::nullopt, std::nullopt};
    }
    const QuarantineDiagnosis diagnosis = txn.diagnosis();
    // Only a refusal for a closed shift qualifies, and the shift id, transaction id and operations
    // all go into the call. The test for operations also guards the front() used when the
    // transaction is filed again.
    if (diagnosis.cause != QuarantineCause::closedShift || !diagnosis.shiftId || !txn.txnId ||
        txn.ops.empty()) {
        co_return LatePostOutcome{LatePostResult::notApplicable, std::nullopt, std::nullopt};
    }
    // The call names the held row by its id, which the backend knows only once the row has been
    // reported.
    if (!txn.reported) {
        co_return LatePostOutcome{LatePostResult::notReported, std::nullopt, std::nullopt};
    }
    const QString txnId = *txn.txnId;
    const QString shiftId = *diagnosis.shiftId;
    json answer;
    // The outcome of the call is carried out of the handlers in these variables, because C++ does
    // not allow co_await inside a catch block and the refiling below needs it.
    std::optional<PushRejected> rejected;
    std::optional<QString> failure;
    try {
        auto call =
            sink->latePost(collapseRepeatedOps(txn.ops), txn.id, shiftId, terminalId, txnId);
        answer = co_await std::move(call);
    } catch (const PushRejected& rejection) {
        rejected = rejection;
    } catch (...) {
        // Whatever is not a PushRejected counts as not having reached the server; the result is
        // offline and the row can be tried again.
        failure = errorTextOf(std::current_exception());
    }
    if (failure) {
        heldLog().warning(QStringLiteral("Late post of ") + txn.id +
                          QStringLiteral(" did not reach the server: ") + *failure);
        co_return LatePostOutcome{LatePostResult::offline, std::nullopt, *failure};
    }
    if (rejected) {
        // A refusal of the late post itself, or an error with a PostgREST code, says nothing new
        // about the transaction, so the held row stays under its old cause.
        if (!rejected->message().startsWith(QLatin1String("late post:")) &&
            !rejected->code().startsWith(QLatin1String("PGRST"))) {
            // Refused for another cause (a sealed day, a missing right): the
            // transaction comes back under that refusal.
            const QString now = nowText();
            const QString code = rejected->code();
            const QString message = rejected->message();
            // The operations are stored as they were held and not in the collapsed form that was
            // sent, so the new row has the full content.
            const json stored = txn.ops;
            auto refile = m_pool->write([txnId, now, code, message, stored](db::Connection& c) {
                // Must come before the INSERT: the new row has the same transaction id and would
                // otherwise be resolved at once with the old ones.
                heldResolveAll(c, txnId, QStringLiteral("reposted"), now);
                const json& first = stored.front();
                json payload = json::object();
                payload["txn_id"] = txnId.toStdString();
                // Falls back to 0 when the first operation has no seq.
                payload["first_seq"] = first.contains("seq") ? first["seq"] : json(0);
                payload["ops"] = stored;
                const auto refused = refusedTableFrom(message);
                // The row gets a new id and reported = 0, so the reporter makes it known to the
                // backend as a refusal of its own.
                c.exec(
                    "INSERT INTO sync_failures (id, op, target_table, target_id, sqlstate, "
                    "message, payload, created_at, reported, refused_table) VALUES (?, ?, ?, ?, "
                    "?, ?, ?, ?, 0, ?)",
                    {newId(), heldText(first, "op"), heldText(first, "table"),
                     heldText(first, "pk"), code, message, QString::fromStdString(payload.dump()),
                     now, refused});
            });
            co_await std::move(refile);
        }
        heldLog().warning(QStringLiteral("Late post of ") + txn.id + QStringLiteral(" refused: ") +
                          rejected->toString());
        co_return LatePostOutcome{LatePostResult::refused, rejected->code(), rejected->message()};
    }
    // An answer that is not an object gives an empty status, which differs from both accepted
    // words and so counts as refused.
    const auto status = heldText(answer, "status");
    if (status != QLatin1String("applied") && status != QLatin1String("already_applied")) {
        // An answer that does not say the transaction was taken is no post:
        // the held row stays as it is.
        const QString shown = QString::fromStdString(answer.dump());
        heldLog().warning(QStringLiteral("Late post of ") + txn.id +
                          QStringLiteral(" answered without an applied status: ") + shown);
        co_return LatePostOutcome{LatePostResult::refused, QStringLiteral("LATE_STATUS"), shown};
    }
    const QString now = nowText();
    // Settles all open rows of the transaction, including a newer one when the post was made from
    // an earlier row. If this write does not happen, the row stays open, and a repeated post
    // answered with already_applied still ends here.
    auto resolve = m_pool->write([txnId, now](db::Connection& c) {
        heldResolveAll(c, txnId, QStringLiteral("reposted"), now);
    });
    co_await std::move(resolve);
    heldLog().warning(QStringLiteral("Late-posted ") + txn.id + QStringLiteral(" (") + txnId +
                      QStringLiteral(") into drawer ") + shiftId + QStringLiteral(": ") +
                      QString::fromStdString(answer.dump()));
    co_return LatePostOutcome{status == QLatin1String("already_applied")
                                  ? LatePostResult::alreadyPosted
                                  : LatePostResult::posted,
                              std::nullopt, std::nullopt};
}

// Sends a transaction again once what blocked it was reopened. If it was ever refused for a closed
// shift, it is posted late into that drawer and the outcome is returned; otherwise it goes back to
// the outbox. An empty result stands both for that repost and for a row that is not open.
QCoro::Task<std::optional<LatePostOutcome>> QuarantineRepository::resendAfterReopen(
    QString rowId, std::shared_ptr<LatePostSink> sink, std::optional<QString> terminalId) {
    const QDateTime now = m_clock.now();
    const bool session = sink->hasSession();
    auto read = m_pool->read([rowId, now, session](db::Connection& c) {
        std::pair<std::optional<QuarantinedTransaction>, std::optional<QuarantinedTransaction>>
            found;
        found.first = heldOpenRow(c, rowId, now);
        // Without a session a late post is impossible, so the search is skipped and the
        // transaction goes the way of the outbox.
        if (!found.first || !found.first->txnId || !session) {
            return found;
        }
        // Resolved rows are searched as well. Say A was refused for a closed shift and reported,
        // and its late post was then refused for a sealed day: A is resolved and B filed.
        // Resending B finds A and posts under the id and shift of A.
        const std::string sql = std::string("SELECT ") + kHeldColumns +
                                " FROM sync_failures WHERE reported = 1 AND " + kHeldTxnIdSql +
                                " = ? ORDER BY created_at DESC";
        for (QuarantinedTransaction& earlier :
             c.queryAll(sql, {*found.first->txnId},
                        [&now](const db::Row& row) { return heldParse(row, now); })) {
            const QuarantineDiagnosis d = earlier.diagnosis();
            // The newest matching row wins, as the query sorts by created_at downwards.
            if (d.cause == QuarantineCause::closedShift && d.shiftId) {
                found.second = std::move(earlier);
                break;
            }
        }
        return found;
    });
    auto found = co_await std::move(read);
    if (!found.first) {
        co_return std::nullopt;
    }
    if (found.second) {
        auto posting = latePostParsed(std::move(*found.second), sink, terminalId);
        LatePostOutcome outcome = co_await std::move(posting);
        co_return outcome;
    }
    // The outcome of the repost is not passed on; the caller gets the empty result even if the row
    // was resolved in the meantime.
    auto reposting = repost(rowId);
    co_await std::move(reposting);
    co_return std::nullopt;
}

// Expects a transaction from openForReview, because daySealed and blockedBy are filled there. On a
// row that was merely parsed, blockedBy would be empty and a missing record would wrongly look as
// if it had arrived.
bool QuarantineRepository::healsItself(const QuarantinedTransaction& txn) {
    if (txn.resolvedAt) {
        return false;
    }
    switch (txn.diagnosis().cause) {
        case QuarantineCause::connection:
        case QuarantineCause::closedShiftEdit:
            return true;
        case QuarantineCause::sealedDay:
            return txn.daySealed == false;
        case QuarantineCause::missingRecord:
            // As long as another held transaction creates the missing record, a repost would fail
            // again, so that one has to go first.
            return txn.blockedBy.isEmpty();
        default:
            return false;
    }
}

QuarantineRepository::HealLedger QuarantineRepository::readHealLedger(
    const std::optional<QString>& stored) {
    return heldLedgerFrom(stored);
}

// Reposts what healsItself accepts, within a limit per transaction and a pause between two tries,
// so a refusal that keeps coming back does not circle without end. Returns the ids of the rows
// reposted.
QCoro::Task<std::vector<QString>> QuarantineRepository::autoHeal() {
    auto listing = openForReview();
    const std::vector<QuarantinedTransaction> listed = co_await std::move(listing);
    // Points into listed, which must stay alive and unchanged until the last repost is done.
    std::vector<const QuarantinedTransaction*> kept;
    for (const QuarantinedTransaction& t : listed) {
        // The ledger is keyed by transaction id, so a row without one could not be limited and is
        // left to the user.
        if (t.txnId && healsItself(t)) {
            kept.push_back(&t);
        }
    }
    std::vector<QString> reposted;
    if (kept.empty()) {
        co_return reposted;
    }
    auto reading = m_pool->read(
        [](db::Connection& c) { return db::DeviceStateStore::get(c, kHealLedgerKey); });
    const std::optional<QString> stored = co_await std::move(reading);
    HealLedger ledger = heldLedgerFrom(stored);
    const QDateTime now = m_clock.now().toUTC();
    for (const QuarantinedTransaction* t : kept) {
        const auto entry = ledger.find(*t->txnId);
        // Skipped when the tries are used up or the last one is too recent. A transaction without
        // an entry passes both tests.
        if (entry != ledger.end() && (entry->second.count >= kAutoHealMax ||
                                      entry->second.at.secsTo(now) < kAutoHealSpacingSeconds)) {
            continue;
        }
        auto reposting = repost(t->id);
        if (co_await std::move(reposting)) {
            const int before = entry != ledger.end() ? entry->second.count : 0;
            // Counted only after a successful repost. A second listed row of the same transaction
            // is already resolved by then, so it does not raise the count again.
            ledger[*t->txnId] = {before + 1, now};
            reposted.push_back(t->id);
        }
    }
    if (!reposted.empty()) {
        json value = json::object();
        for (const auto& [txnId, e] : ledger) {
            // Old entries are left out of the saved text, which keeps it from growing; a
            // transaction that comes back after that starts again with a full set of tries.
            if (e.at.secsTo(now) >= kAutoHealMemorySeconds) {
                continue;
            }
            // The same pair of count and instant text that heldLedgerFrom accepts; a change of
            // shape here has to be made there too, or the entries would be dropped on reading.
            value[txnId.toStdString()] =
                json::array({e.count, canonicalInstantText(e.at).toStdString()});
        }
        Clock* clock = &m_clock;
        auto saving =
            m_pool->write([text = QString::fromStdString(value.dump()), clock](db::Connection& c) {
                db::DeviceStateStore::set(c, kHealLedgerKey, text, *clock);
            });
        co_await std::move(saving);
        QStringList ids;
        for (const QString& id : reposted) {
            ids.push_back(id);
        }
        heldLog().info(QStringLiteral("Auto-healed ") + QString::number(reposted.size()) +
                       QStringLiteral(" held transaction(s): ") + ids.join(QStringLiteral(", ")));
    }
    co_return reposted;
}

// Counts transactions and not single reposts, since the ledger keeps just the latest instant of
// each: one healed twice since then adds 1. An instant further back than kAutoHealMemorySeconds
// may give too low a number, because older entries are removed on saving.
QCoro::Task<int> QuarantineRepository::autoHealedSince(QDateTime instant) {
    auto reading = m_pool->read(
        [](db::Connection& c) { return db::DeviceStateStore::get(c, kHealLedgerKey); });
    const std::optional<QString> stored = co_await std::move(reading);
    const HealLedger ledger = heldLedgerFrom(stored);
    const QDateTime since = instant.toUTC();
    int n = 0;
    for (const auto& [txnId, e] : ledger) {
        // Strictly later, so a heal at exactly the given instant is not counted.
        n += e.at > since ? 1 : 0;
    }
    co_return n;
}

}  // namespace velora::sync
