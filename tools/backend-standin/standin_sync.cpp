// The stand-in's synchronisation functions (fn_sync_push, fn_sync_pull,
// fn_report_sync_position), the watermark, and the data file.
#include "standin_store.h"

#include "core/database/schema/schema_catalog.h"
#include "core/database/transaction.h"

#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <iostream>

namespace velora::standin {

namespace {
// A missing key, a value of another type and a non-object all come back as an empty string, so
// callers test one condition and need not check types first.
std::string textOf(const json& object, const char* key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Decimal strings of any length, compared as numbers.
int compareDecimal(std::string a, std::string b) {
    // Strips leading zeros but keeps one digit, so "000" becomes "0" and "007" becomes "7"; the
    // ternary stops an empty string from underflowing the size.
    a.erase(0, std::min(a.find_first_not_of('0'), a.size() - (a.empty() ? 0 : 1)));
    b.erase(0, std::min(b.find_first_not_of('0'), b.size() - (b.empty() ? 0 : 1)));
    // With leading zeros gone, the longer number is the larger: "100" beats "99", which a plain
    // text comparison would get wrong. No conversion takes place, so ids above the signed 64-bit
    // range, such as 9223372036854776508, compare correctly.
    if (a.size() != b.size()) {
        return a.size() < b.size() ? -1 : 1;
    }
    return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
}

PgError noTenant() {
    return PgError{403, "42501", "no tenant in the access token", "", ""};
}

// One answer for three cases in checkOps: a stored row of another pharmacy, a payload naming
// another pharmacy, and a profile that is not the caller's own.
PgError rowSecurity(const std::string& table) {
    return PgError{403, "42501",
                   "new row violates row-level security policy for table \"" + table + "\"", "",
                   ""};
}
}  // namespace

// The parameter names are part of the handlers' safety: they index params with operator[] on a
// const json, which is undefined for an absent key. A parameter read that way has to be listed
// here too.
void StandinStore::registerSyncFunctions() {
    addFunction("fn_sync_pull", {"p_cursor_xid", "p_cursor_seq", "p_limit"},
                [this](const json& params, const Caller& caller) -> std::optional<json> {
                    return syncPull(params, caller);
                });
    addFunction("fn_sync_push", {"p_txn_id", "p_ops", "p_terminal_id"},
                [this](const json& params, const Caller& caller) -> std::optional<json> {
                    return syncPush(params, caller);
                });
    addFunction("fn_sync_push_late",
                {"p_quarantine_id", "p_shift_id", "p_txn_id", "p_ops", "p_terminal_id"},
                [this](const json& params, const Caller& caller) -> std::optional<json> {
                    return syncPushLate(params, caller);
                });
    addFunction("fn_report_sync_position",
                {"p_terminal_id", "p_cursor_xid", "p_cursor_seq", "p_app_version"},
                [this](const json& params, const Caller& caller) -> std::optional<json> {
                    return reportSyncPosition(params, caller);
                });
}

std::string StandinStore::tenantOf(const Caller& caller) const {
    // The tenant comes from the token's claims, not from the stored profile, so it is the one the
    // token was issued with. A caller without a user id is refused even if the claims name a
    // pharmacy.
    const json meta = caller.claims.value("app_metadata", json::object());
    if (!caller.userId || !meta.is_object() || !meta.contains("pharmacy_id") ||
        !meta["pharmacy_id"].is_string()) {
        throw noTenant();
    }
    return meta["pharmacy_id"].get<std::string>();
}

json StandinStore::syncPull(const json& params, const Caller& caller) {
    const std::string pharmacyId = tenantOf(caller);
    const std::string cursorXid = textOf(params, "p_cursor_xid");
    // The transaction id stays text all the way, because it may not fit a signed 64-bit integer.
    // At least one digit is required, so an absent cursor is refused; a client starting from
    // nothing has to send a number such as "0".
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    if (!digits.match(QString::fromStdString(cursorXid)).hasMatch() ||
        !params["p_cursor_seq"].is_number_integer() || !params["p_limit"].is_number_integer()) {
        throw PgError{400, "22P02", "invalid cursor", "", ""};
    }
    const std::int64_t cursorSeq = params["p_cursor_seq"].get<std::int64_t>();
    // A limit of zero or less becomes 1, so a pull with changes waiting moves the cursor by at
    // least one; above 10000 it is cut to 10000.
    const std::int64_t limit =
        std::clamp<std::int64_t>(params["p_limit"].get<std::int64_t>(), 1, 10000);
    // For a stored row, `row` points into m_tables and `stone` stays null; for a deletion it is
    // the other way round. The pointers hold only while the tables are unchanged, so nothing may
    // write to the store before the answer is built.
    struct Change {
        std::string xid;
        std::int64_t seq;
        std::string table;
        const json* row;
        json stone;
    };
    // Strictly after the cursor, by transaction id and then by sequence number. With a cursor of
    // (700, 5), the changes (700, 6) and (701, 1) qualify, while (700, 5) itself does not and is
    // not sent twice.
    const auto after = [&](const std::string& xid, std::int64_t seq) {
        const int order = compareDecimal(xid, cursorXid);
        return order > 0 || (order == 0 && seq > cursorSeq);
    };
    std::vector<Change> changes;
    for (const auto& [table, rows] : m_tables) {
        for (const auto& [id, row] : rows) {
            // A pharmacy's own row has no separate owner column to go by, so its id serves as the
            // owner. A row whose sync_xid is missing or not a string reads as empty, which sorts
            // below any cursor, so such a row is not sent.
            const std::string owner =
                table == "pharmacies" ? id : row.value("pharmacy_id", std::string());
            const std::string xid = textOf(row, "sync_xid");
            const std::int64_t seq = row.value("sync_seq", std::int64_t{0});
            if (owner == pharmacyId && after(xid, seq)) {
                changes.push_back({xid, seq, table, &row, json()});
            }
        }
    }
    // Deletions join the same list under the table name "sync_tombstones", so they share the
    // cursor and the limit with the rows and cannot be skipped by a client that follows the
    // cursor.
    for (const Tombstone& stone : m_tombstones) {
        const std::string xid = std::to_string(stone.xid);
        if (stone.pharmacyId == pharmacyId && after(xid, stone.seq)) {
            changes.push_back(
                {xid,
                 stone.seq,
                 "sync_tombstones",
                 nullptr,
                 {{"table_name", stone.table}, {"row_id", stone.rowId}, {"sync_seq", stone.seq}}});
        }
    }
    // Sequence numbers rise with transaction ids, so seq alone orders the
    // stream; the xid decides only between equal sequence numbers.
    std::sort(changes.begin(), changes.end(), [](const Change& a, const Change& b) {
        // Compares the transaction id first, as a number, and the sequence number only within one
        // id: (700, 9) comes before (701, 3). This has to be the same order that `after` uses,
        // because the cursor is the last pair sent; with a different order, changes cut off by the
        // limit could fall behind the cursor and be lost to the client.
        const int order = compareDecimal(a.xid, b.xid);
        return order != 0 ? order < 0 : a.seq < b.seq;
    });
    // Decided before the list is cut. With 250 changes and a limit of 100, the first 100 go out
    // with complete = false and the cursor on the hundredth; exactly 100 changes count as
    // complete.
    const bool complete = static_cast<std::int64_t>(changes.size()) <= limit;
    if (!complete) {
        changes.resize(static_cast<std::size_t>(limit));
    }
    json tables = json::object();
    // Starts as the caller's own cursor, so a pull that finds nothing hands back the same position
    // instead of resetting it.
    json cursor = {{"xid", cursorXid}, {"seq", cursorSeq}};
    for (Change& change : changes) {
        if (!tables.contains(change.table)) {
            tables[change.table] = json::array();
        }
        // Grouping by table keeps the order within each table but drops the order between tables.
        tables[change.table].push_back(change.row ? *change.row : std::move(change.stone));
        cursor = {{"xid", change.xid}, {"seq", change.seq}};
    }
    return {{"cursor", cursor},
            {"complete", complete},
            {"tables", tables},
            {"watermark", watermarkOf(pharmacyId)},
            {"server_time", nowText()}};
}

// One transaction, all or nothing: every operation is checked before any is
// applied, so a refusal leaves the store as it was.
json StandinStore::syncPush(const json& params, const Caller& caller) {
    const std::string pharmacyId = tenantOf(caller);
    const std::string txnId = textOf(params, "p_txn_id");
    const json& ops = params["p_ops"];
    if (txnId.empty() || !ops.is_array()) {
        throw PgError{400, "22023", "p_txn_id and p_ops are required", "", ""};
    }
    // Comes before the checks, so a client that lost the first answer can send the same
    // transaction again. Otherwise its inserts would now be refused as duplicate keys, or its
    // shift might have been closed in the meantime.
    if (m_appliedTxnIds.contains(txnId)) {
        return {{"status", "already_applied"}, {"watermark", watermarkOf(pharmacyId)}};
    }
    checkOps(pharmacyId, ops, caller);
    refuseClosedShift(pharmacyId, ops);
    refuseSealedDate(pharmacyId, ops);
    return applyOps(pharmacyId, txnId, ops);
}

void StandinStore::checkOps(const std::string& pharmacyId, const json& ops,
                            const Caller& caller) const {
    // Each operation is judged against the rows as stored before the push, because nothing is
    // applied until the whole list has passed.
    for (const json& op : ops) {
        const std::string table = textOf(op, "table");
        const std::string kind = textOf(op, "op");
        const std::string pk = textOf(op, "pk");
        const db::TableDef* spec = db::findSyncedTable(table);
        if (!spec) {
            throw PgError{404, "42P01", "relation \"" + table + "\" does not exist", "", ""};
        }
        if (spec->kind == db::TableKind::PullOnly) {
            throw PgError{403, "42501", "permission denied for table " + table, "", ""};
        }
        if ((kind != "insert" && kind != "update" && kind != "delete") || pk.empty()) {
            throw PgError{400, "22023", "malformed operation on table \"" + table + "\"", "", ""};
        }
        // Uses find, since operator[] would add an empty table and is not available in a const
        // method.
        const auto tableRows = m_tables.find(table);
        const json* existing = nullptr;
        if (tableRows != m_tables.end()) {
            if (const auto it = tableRows->second.find(pk); it != tableRows->second.end()) {
                existing = &it->second;
            }
        }
        const auto ownerOf = [&](const json& row) {
            return table == "pharmacies" ? textOf(row, "id") : textOf(row, "pharmacy_id");
        };
        // Applies to inserts, updates and deletes alike, and stands before the duplicate check:
        // inserting an id that belongs to another pharmacy is answered with row security, not with
        // "already exists".
        if (existing && ownerOf(*existing) != pharmacyId) {
            throw rowSecurity(table);
        }
        if (table == "profiles" && pk != caller.userId.value_or("")) {
            // A member writes only their own profile (its PIN among it).
            throw rowSecurity(table);
        }
        // A delete needs no payload, and an id that is not stored passes as well.
        if (kind == "delete") {
            continue;
        }
        // The two branches differ in value category, so the result is a temporary copy whose life
        // the reference extends. A missing payload becomes null and fails the object test below.
        const json& payload = op.contains("payload") ? op["payload"] : json();
        // The row has to carry its own id, because put is handed the row alone, without the pk.
        if (!payload.is_object() || textOf(payload, "id") != pk) {
            throw PgError{400, "22023", "operation on table \"" + table + "\" has no row", "", ""};
        }
        // Updates are held to this too: a payload with only the changed columns and no pharmacy_id
        // reads as an empty owner and is refused.
        if (ownerOf(payload) != pharmacyId) {
            throw rowSecurity(table);
        }
        for (const auto& [column, value] : payload.items()) {
            const bool known =
                std::any_of(spec->columns.begin(), spec->columns.end(),
                            [&](const db::ColumnDef& c) { return c.name == column; });
            // The two position columns are kept on stored rows but refused from clients, since the
            // pull orders and filters by them; a value set by a terminal could hide a change from
            // the others.
            if (!known || column == "sync_xid" || column == "sync_seq") {
                throw PgError{
                    400, "42703",
                    "column \"" + column + "\" of relation \"" + table + "\" does not exist", "",
                    ""};
            }
        }
        // Only inserts conflict. An update whose row is not stored passes, and applyOps then
        // creates the row from the payload.
        if (kind == "insert" && existing) {
            throw PgError{409, "23505",
                          "duplicate key value violates unique constraint \"" + table + "_pkey\"",
                          "Key (id)=(" + pk + ") already exists.", ""};
        }
    }
}

// A new row may not go into a cash session that is closed here, whatever its
// terminal thought when it recorded it.
void StandinStore::refuseClosedShift(const std::string& pharmacyId, const json& ops) const {
    const auto shifts = m_tables.find("shifts");
    if (shifts == m_tables.end()) {
        return;
    }
    for (const json& op : ops) {
        if (textOf(op, "op") != "insert" || !op.contains("payload") || !op["payload"].is_object()) {
            continue;
        }
        const std::string shiftId = textOf(op["payload"], "shift_id");
        const auto shift = shifts->second.find(shiftId);
        // A shift that is not stored is let through, so a push may open a shift and post rows into
        // it at once. Only inserts get this far; updates and deletes are not held back by a closed
        // shift.
        if (shiftId.empty() || shift == shifts->second.end() ||
            textOf(shift->second, "pharmacy_id") != pharmacyId) {
            continue;
        }
        // Anything but "open" counts as closed, including a missing status.
        if (textOf(shift->second, "status") != "open") {
            throw PgError{400, "P0001",
                          "shift " + shiftId + " is closed — cannot be posted into it", "", ""};
        }
    }
}

// Nothing new is dated into a sealed business date; the seal and its
// reopening (day_closures itself) go through.
void StandinStore::refuseSealedDate(const std::string& pharmacyId, const json& ops) const {
    const auto closures = m_tables.find("day_closures");
    if (closures == m_tables.end()) {
        return;
    }
    for (const json& op : ops) {
        if (textOf(op, "op") != "insert" || textOf(op, "table") == "day_closures" ||
            !op.contains("payload") || !op["payload"].is_object()) {
            continue;
        }
        const std::string date = textOf(op["payload"], "business_date");
        if (date.empty()) {
            continue;
        }
        for (const auto& [id, closure] : closures->second) {
            // A closure seals its date while reopened_at is present and null; once that holds a
            // value, the date takes new rows again. Dates are compared as text, so both sides need
            // the same format.
            if (textOf(closure, "pharmacy_id") == pharmacyId &&
                textOf(closure, "business_date") == date && closure.contains("reopened_at") &&
                closure["reopened_at"].is_null()) {
                throw PgError{400, "P0002",
                              "business date " + date + " is closed for pharmacy " + pharmacyId, "",
                              ""};
            }
        }
    }
}

json StandinStore::applyOps(const std::string& pharmacyId, const std::string& txnId,
                            const json& ops) {
    // Called once for the whole push, before any row is written, so all its operations belong to
    // one change. Nothing is validated from here on: callers must have run checkOps, as the
    // payload is read without a check.
    beginChange();
    for (const json& op : ops) {
        const std::string table = textOf(op, "table");
        const std::string pk = textOf(op, "pk");
        if (textOf(op, "op") == "delete") {
            erase(table, pk);
            continue;
        }
        json row = json::object();
        // The payload is laid over the stored row, so columns it leaves out keep their values:
        // stored {id: a, name: X, qty: 5} with payload {id: a, qty: 4} gives name X and qty 4.
        // Operations run in order, so a later one sees the result of an earlier one.
        if (const auto it = m_tables[table].find(pk); it != m_tables[table].end()) {
            row = it->second;
        }
        for (const auto& [column, value] : op["payload"].items()) {
            row[column] = value;
        }
        put(table, std::move(row));
    }
    // The set answers repeats quickly and the vector keeps the order. Both must be filled
    // together: the data file holds only the vector, and restore rebuilds the set from it.
    m_appliedTxnIds.insert(txnId);
    m_appliedTxns.push_back(txnId);
    return {{"status", "applied"},
            {"ops", static_cast<std::int64_t>(ops.size())},
            {"watermark", watermarkOf(pharmacyId)}};
}

// A held transaction entered, as recorded, into the closed cash session it
// was recorded in, by an account that may resolve held transactions. Its own
// refusals begin with "late post:"; a sealed date still refuses it (P0002).
json StandinStore::syncPushLate(const json& params, const Caller& caller) {
    const std::string pharmacyId = tenantOf(caller);
    const std::string quarantineId = textOf(params, "p_quarantine_id");
    const std::string shiftId = textOf(params, "p_shift_id");
    const std::string txnId = textOf(params, "p_txn_id");
    const json& ops = params["p_ops"];
    if (quarantineId.empty() || shiftId.empty() || txnId.empty() || !ops.is_array() ||
        ops.empty()) {
        throw PgError{400, "22023", "p_quarantine_id, p_shift_id, p_txn_id and p_ops are required",
                      "", ""};
    }
    if (m_appliedTxnIds.contains(txnId)) {
        return {{"status", "already_applied"}, {"watermark", watermarkOf(pharmacyId)}};
    }
    // The right is read from the stored profile, not the token, and the profile must belong to the
    // token's pharmacy.
    const json* profile = caller.userId ? profileOf(*caller.userId) : nullptr;
    if (!profile || textOf(*profile, "pharmacy_id") != pharmacyId ||
        !holds(*profile, "resolve_quarantine")) {
        throw PgError{403, "42501", "permission denied: resolve_quarantine is required", "", ""};
    }
    // This reference and the iterator below are used again after applyOps; std::map keeps them
    // valid when other rows or tables are added.
    const auto& held = m_tables["sync_quarantine"];
    const auto record = held.find(quarantineId);
    if (record == held.end() || textOf(record->second, "pharmacy_id") != pharmacyId) {
        throw PgError{400, "P0001",
                      "late post: held transaction " + quarantineId + " was not reported", "", ""};
    }
    const auto& shifts = m_tables["shifts"];
    const auto shift = shifts.find(shiftId);
    if (shift == shifts.end() || textOf(shift->second, "pharmacy_id") != pharmacyId) {
        throw PgError{400, "P0001", "late post: shift " + shiftId + " does not exist", "", ""};
    }
    if (textOf(shift->second, "status") == "open") {
        throw PgError{400, "P0001",
                      "late post: shift " + shiftId + " is open; push the transaction instead", "",
                      ""};
    }
    // Operations without a shift_id may come along, but one that names a shift must name this one,
    // so a late post cannot reach a second closed shift.
    for (const json& op : ops) {
        const std::string carried = op.contains("payload") && op["payload"].is_object()
                                        ? textOf(op["payload"], "shift_id")
                                        : std::string();
        if (!carried.empty() && carried != shiftId) {
            throw PgError{
                400, "P0001",
                "late post: an operation posts into shift " + carried + ", not " + shiftId, "", ""};
        }
    }
    // refuseClosedShift is left out on purpose of this path: the shift was just required to be
    // closed, so that check would refuse every insert into it.
    checkOps(pharmacyId, ops, caller);
    refuseSealedDate(pharmacyId, ops);
    json answer = applyOps(pharmacyId, txnId, ops);
    // The held record is marked only after the operations went in, so a refusal above leaves it
    // unresolved. beginChange is not called again, which puts the resolution in the same change as
    // the rows. The user id is present here, since a profile was found through it.
    json resolved = record->second;
    resolved["resolved_at"] = nowText();
    resolved["resolved_by"] = *caller.userId;
    resolved["resolution"] = "reposted";
    put("sync_quarantine", std::move(resolved));
    return answer;
}

json StandinStore::reportSyncPosition(const json& params, const Caller& caller) {
    const std::string pharmacyId = tenantOf(caller);
    const std::string terminal = textOf(params, "p_terminal_id");
    if (terminal.empty()) {
        throw PgError{400, "22023", "p_terminal_id is required", "", ""};
    }
    // Replaces the terminal's previous report as a whole. The cursor is stored as sent and does
    // not steer syncPull, which goes by its own parameters.
    m_positions[terminal] = {{"pharmacy_id", pharmacyId},
                             {"cursor_xid", params["p_cursor_xid"]},
                             {"cursor_seq", params["p_cursor_seq"]},
                             {"app_version", params["p_app_version"]},
                             {"reported_at", nowText()}};
    return {{"status", "recorded"}};
}

std::vector<std::string> StandinStore::appliedTransactions() const {
    // The mutex is not recursive, so a function handler, which already runs under it, must not
    // call this or the other public methods that lock.
    std::lock_guard lock(m_mutex);
    return m_appliedTxns;
}

bool StandinStore::hasApplied(const std::string& txnId) const {
    std::lock_guard lock(m_mutex);
    return m_appliedTxnIds.contains(txnId);
}

json StandinStore::positions() const {
    std::lock_guard lock(m_mutex);
    json out = json::object();
    for (const auto& [terminal, position] : m_positions) {
        out[terminal] = position;
    }
    return out;
}

void StandinStore::bumpWatermark() {
    std::lock_guard lock(m_mutex);
    // Declared after the lock and so destroyed before it: the file is written once the counter has
    // risen and while other threads are still kept out. Swapping the two lines would take the
    // snapshot unlocked.
    const Persist persist(*this);
    ++m_watermarkBump;
}

// ---- the data file ---------------------------------------------------------

json StandinStore::snapshot() const {
    // Takes no lock itself; the caller must hold it. The email index and the set of applied
    // transactions are not written, as restore derives them from the accounts and the transaction
    // list.
    json accounts = json::array();
    for (const auto& [id, account] : m_accounts) {
        accounts.push_back({{"id", account.id},
                            {"email", account.email},
                            {"password_hash", account.passwordHash},
                            {"deleted", account.deleted}});
    }
    json refresh = json::object();
    for (const auto& [token, entry] : m_refreshTokens) {
        refresh[token] = {
            {"user_id", entry.userId}, {"session_id", entry.sessionId}, {"used", entry.used}};
    }
    json tables = json::object();
    for (const auto& [table, rows] : m_tables) {
        json list = json::array();
        for (const auto& [id, row] : rows) {
            // The map key is dropped and restore takes it from the row's "id" again, so a stored
            // row needs a string id to survive a restart.
            list.push_back(row);
        }
        tables[table] = std::move(list);
    }
    json stones = json::array();
    for (const Tombstone& stone : m_tombstones) {
        // Written by position, without names; restore reads the same five places, so a change of
        // order has to be made in both. The transaction id is text here, as it is in the rows.
        stones.push_back(
            {stone.pharmacyId, stone.table, stone.rowId, std::to_string(stone.xid), stone.seq});
    }
    json deletions = json::object();
    for (const auto& [pharmacy, at] : m_pendingDeletions) {
        deletions[pharmacy] = at.toString(Qt::ISODateWithMs).toStdString();
    }
    json positions = json::object();
    for (const auto& [terminal, position] : m_positions) {
        positions[terminal] = position;
    }
    // The signing secret is kept so that tokens handed out before a restart still verify after it.
    return {{"secret", TokenSigner::base64Url(m_signer.secret())},
            {"time_offset", m_timeOffset},
            {"accounts", accounts},
            {"refresh_tokens", refresh},
            {"revoked_sessions", m_revokedSessions},
            {"refused_sign_ins", m_refusedSignIns},
            {"tables", tables},
            {"tombstones", stones},
            {"invites", m_invites},
            {"pending_deletions", deletions},
            {"xid", std::to_string(m_xid)},
            {"seq", m_seq},
            {"watermark_bump", m_watermarkBump},
            {"applied_txns", m_appliedTxns},
            {"positions", positions}};
}

void StandinStore::restore(const json& state) {
    // Every part as a named value: a range over a temporary's items() dangles.
    const auto part = [&state](const char* key, json fallback) {
        // A part that is absent falls back to an empty one, so a data file without it still loads.
        return state.contains(key) ? state[key] : fallback;
    };
    const json accounts = part("accounts", json::array());
    const json refreshTokens = part("refresh_tokens", json::object());
    const json revoked = part("revoked_sessions", json::array());
    const json refused = part("refused_sign_ins", json::object());
    const json tables = part("tables", json::object());
    const json stones = part("tombstones", json::array());
    const json invites = part("invites", json::array());
    const json deletions = part("pending_deletions", json::object());
    const json appliedTxns = part("applied_txns", json::array());
    const json positions = part("positions", json::object());
    // A missing, empty or undecodable secret leaves the signer with the one it already has.
    if (const auto secret = TokenSigner::fromBase64Url(state.value("secret", std::string()));
        secret && !secret->empty()) {
        m_signer.setSecret(*secret);
    }
    m_timeOffset = state.value("time_offset", std::int64_t{0});
    // This and the loops below add to what is there and clear nothing, so restore belongs on a
    // newly built store; a second run would double the tombstones, invitations and transaction
    // list.
    for (const json& a : accounts) {
        Account account{a.value("id", std::string()), a.value("email", std::string()),
                        a.value("password_hash", std::string()), a.value("deleted", false)};
        m_accountByEmail[account.email] = account.id;
        m_accounts[account.id] = std::move(account);
    }
    for (const auto& [token, entry] : refreshTokens.items()) {
        m_refreshTokens[token] =
            RefreshToken{entry.value("user_id", std::string()),
                         entry.value("session_id", std::string()), entry.value("used", false)};
    }
    for (const json& id : revoked) {
        m_revokedSessions.insert(id.get<std::string>());
    }
    for (const auto& [phone, n] : refused.items()) {
        m_refusedSignIns[phone] = n.get<int>();
    }
    for (const auto& [table, rows] : tables.items()) {
        for (const json& row : rows) {
            m_tables[table][textOf(row, "id")] = row;
        }
    }
    for (const json& s : stones) {
        m_tombstones.push_back(
            Tombstone{s[0].get<std::string>(), s[1].get<std::string>(), s[2].get<std::string>(),
                      std::stoull(s[3].get<std::string>()), s[4].get<std::int64_t>()});
    }
    for (const json& invite : invites) {
        m_invites.push_back(invite);
    }
    for (const auto& [pharmacy, at] : deletions.items()) {
        m_pendingDeletions[pharmacy] =
            QDateTime::fromString(QString::fromStdString(at.get<std::string>()), Qt::ISODateWithMs);
    }
    // A saved id wins over the one the store was started with; without a saved one, the current
    // value stays. Reading it as unsigned text covers the full 64-bit range.
    m_xid = std::stoull(state.value("xid", std::to_string(m_xid)));
    m_seq = state.value("seq", std::int64_t{0});
    m_watermarkBump = state.value("watermark_bump", std::int64_t{0});
    for (const json& txn : appliedTxns) {
        m_appliedTxns.push_back(txn.get<std::string>());
        m_appliedTxnIds.insert(txn.get<std::string>());
    }
    for (const auto& [terminal, position] : positions.items()) {
        m_positions[terminal] = position;
    }
}

void StandinStore::open() {
    // Leaves m_file null, which is what turns persist into a no-op for a store kept in memory.
    if (m_options.dataPath.empty()) {
        return;
    }
    const QString path = QString::fromStdString(m_options.dataPath);
    m_file = std::make_unique<db::Connection>(
        db::Connection::open(db::OpenOptions{path, std::nullopt, false, false}));
    // The file holds the token-signing secret and password hashes: this user only.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // The whole state is one JSON document in one row; the CHECK rules out a second row, and
    // persist relies on the id for its upsert.
    m_file->exec(
        "CREATE TABLE IF NOT EXISTS standin_state (id INTEGER PRIMARY KEY CHECK (id = 1), body "
        "TEXT NOT NULL)");
    const auto body = m_file->queryValue("SELECT body FROM standin_state WHERE id = 1");
    // A new file has no row yet, so the store keeps its starting state.
    if (body && std::holds_alternative<QString>(*body)) {
        // Parsing with exceptions off gives a discarded value for broken JSON, which fails the
        // object test. Throwing stops the start, so the unreadable file is not overwritten by the
        // next persist.
        const json state = json::parse(std::get<QString>(*body).toStdString(), nullptr, false);
        if (!state.is_object()) {
            throw std::runtime_error("the stand-in's data file " + m_options.dataPath +
                                     " cannot be read");
        }
        restore(state);
    }
}

void StandinStore::persist() {
    if (!m_file) {
        return;
    }
    // This runs from the destructor of Persist, where an escaping exception would end the program,
    // so a failure is only logged. The change then lives in memory alone until a later write
    // succeeds, which saves everything because each write is a full snapshot.
    try {
        db::Transaction transaction(*m_file);
        m_file->exec(
            "INSERT INTO standin_state (id, body) VALUES (1, ?) ON CONFLICT (id) DO UPDATE SET "
            "body = excluded.body",
            {QString::fromStdString(snapshot().dump())});
        transaction.commit();
    } catch (const std::exception& error) {
        std::cerr << "backend stand-in: could not write its data file: " << error.what() << "\n";
    }
}

}  // namespace velora::standin
