// The stand-in's checks of terminals: held transactions reported by them
// (fn_report_quarantine, fn_resolve_quarantine, kept as sync_quarantine rows
// that go out in bundles), the per-table totals (fn_sync_checksum), and a
// change made behind the terminals' backs for tests of divergence.
#include "standin_store.h"

#include "core/database/schema/schema_catalog.h"

namespace velora::standin {

namespace {
std::string quarantineTextOf(const json& object, const char* key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Passes the text on as it is, but turns a missing or non-text value into JSON null, so that
// optional columns hold null and not empty text.
json quarantineTextOrNull(const json& object, const char* key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? *it : json();
}

// 128-bit sums as decimal text, as the backend's numeric sum is sent.
__extension__ typedef unsigned __int128 StandinSum;

// Takes the lowest digit each time and puts it in front: 120 grows as "0", "20", "120". Zero needs
// its own case, since the loop would not run and the text would stay empty.
std::string standinSumText(StandinSum sum) {
    if (sum == 0) {
        return "0";
    }
    std::string digits;
    while (sum != 0) {
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(sum % 10)));
        sum /= 10;
    }
    return digits;
}
}  // namespace

void StandinStore::registerQuarantineFunctions() {
    addFunction("fn_report_quarantine",
                {"p_id", "p_target_table", "p_payload", "p_sqlstate", "p_message", "p_target_id",
                 "p_terminal_id"},
                [this](const json& params, const Caller& caller) -> std::optional<json> {
                    return reportQuarantine(params, caller);
                });
    addFunction("fn_resolve_quarantine", {"p_id", "p_resolution"},
                [this](const json& params, const Caller& caller) -> std::optional<json> {
                    return resolveQuarantine(params, caller);
                });
    addFunction("fn_sync_checksum", {},
                [this](const json&, const Caller& caller) -> std::optional<json> {
                    return syncChecksum(caller);
                });
}

// Can be repeated with the same p_id: the first report stores the record, and later ones change
// nothing and return how it was resolved, if it was. A terminal that missed the first answer can
// therefore send it again.
json StandinStore::reportQuarantine(const json& params, const Caller& caller) {
    const std::string pharmacyId = tenantOf(caller);
    const std::string id = quarantineTextOf(params, "p_id");
    const std::string table = quarantineTextOf(params, "p_target_table");
    if (id.empty() || table.empty() || !params["p_payload"].is_object()) {
        throw PgError{400, "22023", "p_id, p_target_table and p_payload are required", "", ""};
    }
    auto& records = m_tables["sync_quarantine"];
    if (const auto it = records.find(id); it != records.end()) {
        // An id already used by another pharmacy is refused, so the answer below does not reveal
        // the state of that record.
        if (quarantineTextOf(it->second, "pharmacy_id") != pharmacyId) {
            throw PgError{403, "42501",
                          "new row violates row-level security policy for table "
                          "\"sync_quarantine\"",
                          "", ""};
        }
        return {{"status", "already_reported"},
                {"resolved_at", it->second["resolved_at"]},
                {"resolution", it->second["resolution"]}};
    }
    beginChange();
    // The payload is kept as serialised JSON text in one column, not as a nested object. The three
    // resolution fields start as null, and resolveQuarantine relies on that to recognise an open
    // record.
    put("sync_quarantine", {{"id", id},
                            {"pharmacy_id", pharmacyId},
                            {"terminal_id", quarantineTextOrNull(params, "p_terminal_id")},
                            {"reason", "validation"},
                            {"target_table", table},
                            {"target_id", quarantineTextOrNull(params, "p_target_id")},
                            {"payload", params["p_payload"].dump()},
                            {"error_detail", quarantineTextOrNull(params, "p_message")},
                            {"resolved_at", nullptr},
                            {"resolved_by", nullptr},
                            {"resolution", nullptr},
                            {"created_at", nowText()}});
    return {{"status", "reported"}};
}

// The outcome is told through the status and not through an error. A record of another pharmacy
// reads as not_found, like one that does not exist, and a second resolution leaves the first one
// in place.
json StandinStore::resolveQuarantine(const json& params, const Caller& caller) {
    const std::string pharmacyId = tenantOf(caller);
    const std::string id = quarantineTextOf(params, "p_id");
    const std::string resolution = quarantineTextOf(params, "p_resolution");
    auto& records = m_tables["sync_quarantine"];
    const auto it = records.find(id);
    if (it == records.end() || quarantineTextOf(it->second, "pharmacy_id") != pharmacyId) {
        return {{"status", "not_found"}};
    }
    if (!it->second["resolved_at"].is_null()) {
        return {{"status", "already_resolved"}};
    }
    // Changed on a copy and stored through put, which gives the row a new sync_seq. An edit in
    // place would keep the old number, and a pull that had passed it would not see the resolution.
    json row = it->second;
    row["resolved_at"] = nowText();
    row["resolved_by"] = caller.userId ? json(*caller.userId) : json();
    row["resolution"] = resolution;
    beginChange();
    put("sync_quarantine", std::move(row));
    return {{"status", "resolved"}};
}

// Exactly what this pharmacy's bundles carry: its rows of every synchronised
// table and their sync_seq; deleted rows are gone from the tables.
json StandinStore::syncChecksum(const Caller& caller) {
    const std::string pharmacyId = tenantOf(caller);
    json tables = json::object();
    for (const db::TableDef& spec : db::syncedTables()) {
        std::int64_t n = 0;
        StandinSum sum = 0;
        // A table without stored rows is still listed, with n 0 and the sum "0", so the answer
        // names each synchronised table.
        if (const auto it = m_tables.find(spec.name); it != m_tables.end()) {
            for (const auto& [id, row] : it->second) {
                const std::string owner =
                    spec.name == "pharmacies" ? id : quarantineTextOf(row, "pharmacy_id");
                if (owner != pharmacyId) {
                    continue;
                }
                ++n;
                // Two rows with sequence numbers 7 and 12 give n 2 and seq_sum "19". The sum shows
                // a replaced row even when the count stays the same.
                sum += static_cast<StandinSum>(row.value("sync_seq", std::int64_t{0}));
            }
        }
        tables[spec.name] = {{"n", n}, {"seq_sum", standinSumText(sum)}};
    }
    return {{"tables", std::move(tables)}};
}

// Returns false, with nothing changed, when the table or the row does not exist. It does without
// beginChange and put, because put would stamp the row with the current transaction id.
bool StandinStore::changeBehindTheBacks(const std::string& table, const std::string& id,
                                        const std::string& column, json value) {
    std::lock_guard lock(m_mutex);
    const Persist persist(*this);
    const auto found = m_tables.find(table);
    if (found == m_tables.end()) {
        return false;
    }
    const auto row = found->second.find(id);
    if (row == found->second.end()) {
        return false;
    }
    // A new sequence number, as any change gets, but filed under the oldest
    // transaction id: the change stream of terminals that have pulled past it
    // never carries it; a pull from the start does.
    row->second[column] = std::move(value);
    row->second["sync_xid"] = "0";
    // The higher number alters the seq_sum of syncChecksum while the row count stays as it was.
    row->second["sync_seq"] = ++m_seq;
    return true;
}

}  // namespace velora::standin
