// The stand-in's fn_correct_pack: the backend side of a pack correction. It
// checks the caller and the figures the terminal saw against its own, then
// writes what the terminal receives through the pull: the pack_corrections
// row, the product's new pack and prices, the batches' spread costs, and for
// every restated holding two adjustment legs noted "تصحيح التعبئة".
#include "standin_store.h"

#include <QUuid>

#include <map>

namespace velora::standin {

namespace {

// Both legs of a restated holding carry this same text, so a reader of stock_movements can tell
// them from other adjustments by the note.
const char* const kLegNote = "تصحيح التعبئة";

// Reads a field without throwing: a missing key, a null and a value of another type all come back
// as empty text. The checks in correctPack therefore test for emptiness and need no separate test
// for presence.
std::string textAt(const json& object, const char* key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The same tolerant read for whole numbers. The fallback also applies to a number held as floating
// point, such as 5.0, so each caller picks a fallback that suits its own check.
std::int64_t intAt(const json& object, const char* key, std::int64_t fallback) {
    const auto it = object.find(key);
    return it != object.end() && it->is_number_integer() ? it->get<std::int64_t>() : fallback;
}

// QUuid puts braces round its text by default; they are dropped here so that generated ids are
// plain hyphenated text.
std::string newRowId() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
}

// Only builds the error; the call sites throw it. The default status serves rejected values, while
// correctPack passes 403 for missing rights and 409 for figures that have gone out of date.
PgError refused(const std::string& code, const std::string& message, int status = 400) {
    return PgError{status, code, message, "", ""};
}

using HoldingKey = std::pair<std::string, std::string>;  // warehouse, batch

// On hand per (warehouse, batch) of one product: the latest snapshot plus the
// movements at or after it.
std::map<HoldingKey, std::int64_t> onHand(const std::map<std::string, json>* snapshots,
                                          const std::map<std::string, json>* movements,
                                          const std::string& productId) {
    // Keeps the newest as_of text and its quantity for each holding. The times are compared as
    // text, which gives the right order only while all of them share one format and offset, as the
    // ones made by nowText do.
    std::map<HoldingKey, std::pair<std::string, std::int64_t>> latest;
    if (snapshots) {
        for (const auto& [id, row] : *snapshots) {
            if (textAt(row, "product_id") != productId)
                continue;
            const HoldingKey key{textAt(row, "warehouse_id"), textAt(row, "batch_id")};
            const std::string asOf = textAt(row, "as_of");
            auto it = latest.find(key);
            // The comparison is strict, so of two snapshots with the same as_of the one met first,
            // in id order, stays.
            if (it == latest.end() || it->second.first < asOf)
                latest[key] = {asOf, intAt(row, "qty_base_units", 0)};
        }
    }
    // With a snapshot of 100 taken at 10:00 and movements of -5 at 09:00, -3 at 10:00 and +10 at
    // 11:00, the result is 107: the first movement is already inside the snapshot and is skipped.
    std::map<HoldingKey, std::int64_t> qty;
    for (const auto& [key, snap] : latest)
        qty[key] = snap.second;
    if (movements) {
        for (const auto& [id, row] : *movements) {
            if (textAt(row, "product_id") != productId)
                continue;
            const HoldingKey key{textAt(row, "warehouse_id"), textAt(row, "batch_id")};
            const auto snap = latest.find(key);
            if (snap != latest.end() && textAt(row, "occurred_at") < snap->second.first)
                continue;
            // A holding without a snapshot has no entry yet; the index creates it at zero, and its
            // quantity is then the sum of all its movements.
            qty[key] += intAt(row, "qty_delta", 0);
        }
    }
    return qty;
}

}  // namespace

// callFunction compares the names sent with this set for equality, so a request must carry each of
// them, p_actor included, or the function is not found.
void StandinStore::registerPackFunctions() {
    addFunction(
        "fn_correct_pack",
        {"p_correction", "p_product", "p_reason", "p_old_units_per_pack", "p_old_units_per_strip",
         "p_new_units_per_pack", "p_new_units_per_strip", "p_default_price_iqd", "p_box_price_iqd",
         "p_piece_price_iqd", "p_lines", "p_actor", "p_terminal", "p_business_date"},
        [this](const json& params, const Caller& caller) -> std::optional<json> {
            return correctPack(params, caller);
        });
}

// Stores a row directly, with no check of rights, tenant or columns. The row needs a text id,
// because put reads it, and a row already stored under that id is replaced. It takes the lock
// itself, whereas beginChange and put rely on their caller for that.
void StandinStore::seedRow(const std::string& table, json row) {
    std::lock_guard lock(m_mutex);
    // Declared after the lock and so destroyed before it, while the mutex is still held.
    Persist persist(*this);
    beginChange();
    put(table, std::move(row));
}

// Every refusal comes before beginChange, so a rejected correction leaves no row changed. The
// checks run from rights to request shape, repetition, pack figures, stock, storage and business
// day; only then are rows written. Success and a repeated request both answer with JSON null.
json StandinStore::correctPack(const json& params, const Caller& caller) {
    const std::string pharmacyId = tenantOf(caller);
    // The actor is whoever the token names; the p_actor parameter is never
    // trusted, so nobody can correct a pack in another person's name.
    const std::string actor = *caller.userId;
    // Both permissions are needed because one correction changes a product and restates stock. A
    // profile without an is_active field counts as inactive, while the terminal below counts as
    // active in that case.
    const json* profile = profileOf(actor);
    if (!profile || textAt(*profile, "pharmacy_id") != pharmacyId ||
        intAt(*profile, "is_active", 0) != 1 || !holds(*profile, "manage_products") ||
        !holds(*profile, "count_stock")) {
        throw refused("42501",
                      "permission denied: a pack correction needs manage_products and "
                      "count_stock",
                      403);
    }
    const std::string terminalId = textAt(params, "p_terminal");
    const auto& terminals = m_tables["terminals"];
    const auto terminal = terminals.find(terminalId);
    if (terminal == terminals.end() || textAt(terminal->second, "pharmacy_id") != pharmacyId ||
        intAt(terminal->second, "is_active", 1) != 1) {
        throw refused("42501", "terminal is not an active terminal of this pharmacy", 403);
    }

    const std::string correctionId = textAt(params, "p_correction");
    const std::string productId = textAt(params, "p_product");
    const std::string reason = textAt(params, "p_reason");
    const std::string businessDate = textAt(params, "p_business_date");
    // Indexing a const JSON object requires the key to exist; the exact match of parameter names
    // in callFunction ensures that.
    const json& lines = params["p_lines"];
    if (correctionId.empty() || (reason != "mistyped" && reason != "repacked") ||
        businessDate.empty() || !lines.is_array()) {
        throw refused("22023", "invalid pack correction parameters");
    }
    // This has to come before the comparison of pack figures. After a first success the product
    // already holds the new pack, so a resend of the same request would otherwise be refused as
    // out of date.
    if (m_tables["pack_corrections"].contains(correctionId))
        return json(nullptr);  // already carried out

    auto& products = m_tables["products"];
    const auto product = products.find(productId);
    // A product of another pharmacy gets the same answer as one that does not exist.
    if (product == products.end() || textAt(product->second, "pharmacy_id") != pharmacyId)
        throw refused("22023", "no such product");

    const std::int64_t oldPerPack = intAt(params, "p_old_units_per_pack", 0);
    const std::int64_t oldPerStrip = intAt(params, "p_old_units_per_strip", 0);
    const std::int64_t newPerPack = intAt(params, "p_new_units_per_pack", 0);
    const std::int64_t newPerStrip = intAt(params, "p_new_units_per_strip", 0);
    // The terminal must have worked from the pack that is stored now. A product row without these
    // fields counts as 1 and 1, and a figure missing from the request as 0.
    if (oldPerPack != intAt(product->second, "units_per_pack", 1) ||
        oldPerStrip != intAt(product->second, "units_per_strip", 1)) {
        throw refused("40001", "the product's pack changed since it was read", 409);
    }
    // The first test keeps a zero divisor away from the remainder. A box of 30 with strips of 10
    // passes, a box of 25 leaves 5 over and is refused, and a box of 5 is smaller than its strip.
    if (newPerStrip < 1 || newPerPack < newPerStrip || newPerPack % newPerStrip != 0)
        throw refused("23514", "the box must hold a whole number of strips");

    // Looked up with find, so that reading does not create an empty table; onHand takes a null
    // pointer as a table without rows.
    const auto snapshots = m_tables.find("stock_snapshots");
    const auto movements = m_tables.find("stock_movements");
    const auto held = onHand(snapshots == m_tables.end() ? nullptr : &snapshots->second,
                             movements == m_tables.end() ? nullptr : &movements->second, productId);
    for (const auto& [key, qty] : held) {
        if (qty < 0)
            throw refused("23514", "the product has negative stock");
    }

    struct Line {
        HoldingKey key;
        std::int64_t oldQty;
        std::int64_t newQty;
    };
    std::vector<Line> restated;
    // Only this reason restates counts. For "repacked" the list stays empty, so the correction row
    // gets totals of 0, and neither batch costs nor movements are written.
    if (reason == "mistyped") {
        std::set<HoldingKey> seen;
        for (const json& line : lines) {
            const HoldingKey key{textAt(line, "warehouse_id"), textAt(line, "batch_id")};
            const std::int64_t oldQty = intAt(line, "old_qty", 0);
            const auto it = held.find(key);
            // A line for a holding with no record passes only when it claims an old count of 0.
            if ((it == held.end() ? 0 : it->second) != oldQty)
                throw refused("40001", "stock changed since it was read", 409);
            restated.push_back({key, oldQty, intAt(line, "new_qty", 0)});
            seen.insert(key);
        }
        // The opposite direction: each holding with stock must be named by a line. Otherwise a
        // batch that the terminal had not seen would keep a count in the old units while the
        // product changes to the new ones.
        for (const auto& [key, qty] : held) {
            if (qty != 0 && !seen.contains(key))
                throw refused("40001", "stock changed since it was read", 409);
        }
        // A second pass, so that an out-of-date figure in any line is reported ahead of this
        // refusal.
        for (const Line& line : restated) {
            if (line.oldQty > 0 && line.newQty <= 0)
                throw refused("23514", "a correction may not empty a batch");
        }
    }

    const std::string storage = textAt(product->second, "storage");
    if (storage == "refrigerated" || storage == "frozen") {
        const auto& warehouses = m_tables["warehouses"];
        for (const auto& [key, qty] : held) {
            const auto warehouse = warehouses.find(key.first);
            // Either the flag or the kind is enough. A warehouse that is not on record counts as
            // not cooled, and holdings of zero are ignored.
            const bool cooled =
                warehouse != warehouses.end() && (intAt(warehouse->second, "is_cooled", 0) == 1 ||
                                                  textAt(warehouse->second, "kind") == "cold");
            if (qty != 0 && !cooled)
                throw refused("23514",
                              "refrigerated product held in a warehouse that is not cooled");
        }
    }

    for (const auto& [id, row] : m_tables["day_closures"]) {
        // A closure is in force while reopened_at is missing or null; one that has been reopened
        // does not block the correction.
        if (textAt(row, "pharmacy_id") == pharmacyId &&
            textAt(row, "business_date") == businessDate &&
            (!row.contains("reopened_at") || row["reopened_at"].is_null())) {
            throw refused("P0002", "business date " + businessDate + " is closed");
        }
    }

    // Carried out: one backend transaction (the caller holds the lock and
    // writes the data file afterwards).
    beginChange();
    // Read once, so the correction, the product, the batches and both legs carry the same time.
    const std::string at = nowText();

    std::int64_t oldTotal = 0;
    std::int64_t newTotal = 0;
    // A batch may lie in several warehouses but has one unit cost, so its counts are added up
    // first: 10 to 100 in one and 20 to 200 in another become 30 and 300.
    std::map<std::string, std::pair<std::int64_t, std::int64_t>> perBatch;  // old, new
    for (const Line& line : restated) {
        oldTotal += line.oldQty;
        newTotal += line.newQty;
        perBatch[line.key.second].first += line.oldQty;
        perBatch[line.key.second].second += line.newQty;
    }
    put("pack_corrections", json{{"id", correctionId},
                                 {"pharmacy_id", pharmacyId},
                                 {"product_id", productId},
                                 {"reason", reason},
                                 {"old_units_per_pack", oldPerPack},
                                 {"old_units_per_strip", oldPerStrip},
                                 {"new_units_per_pack", newPerPack},
                                 {"new_units_per_strip", newPerStrip},
                                 {"old_qty", oldTotal},
                                 {"new_qty", newTotal},
                                 {"corrected_by", actor},
                                 {"terminal_id", terminalId},
                                 {"business_date", businessDate},
                                 {"occurred_at", at},
                                 {"created_at", at}});

    // put replaces the whole stored row, so the change starts from a copy that keeps the other
    // columns.
    json updated = product->second;
    updated["units_per_pack"] = newPerPack;
    updated["units_per_strip"] = newPerStrip;
    updated["default_price_iqd"] = params["p_default_price_iqd"];
    updated["box_price_iqd"] = params["p_box_price_iqd"];
    updated["piece_price_iqd"] = params["p_piece_price_iqd"];
    updated["updated_at"] = at;
    put("products", std::move(updated));

    // Each batch's cost is spread over its new count, rounded half up.
    auto& batches = m_tables["batches"];
    // Both costs are kept because the legs below need the old one too, and the batch row may hold
    // only the new one by then.
    std::map<std::string, std::pair<std::int64_t, std::int64_t>> costOf;  // old, new
    for (const auto& [batchId, totals] : perBatch) {
        const auto batch = batches.find(batchId);
        if (batch == batches.end())
            continue;
        const std::int64_t cost = intAt(batch->second, "unit_cost_iqd", 0);
        std::int64_t next = cost;
        // Adding half the divisor before the whole-number division does the rounding. A cost of 25
        // over a count going from 10 to 100 is 2.5: (500 + 100) / 200 gives 3. The guard keeps a
        // zero count out of the divisor, and an unchanged count keeps its cost.
        if (totals.second >= 1 && totals.second != totals.first)
            next = (2 * cost * totals.first + totals.second) / (2 * totals.second);
        costOf[batchId] = {cost, next};
        if (next != cost) {
            json row = batch->second;
            row["unit_cost_iqd"] = next;
            row["updated_at"] = at;
            put("batches", std::move(row));
        }
    }
    for (const Line& line : restated) {
        if (line.oldQty == line.newQty)
            continue;
        const auto cost = costOf.find(line.key.second);
        const auto leg = [&](const char* type, std::int64_t delta, std::int64_t unitCost) {
            put("stock_movements", json{{"id", newRowId()},
                                        {"pharmacy_id", pharmacyId},
                                        {"warehouse_id", line.key.first},
                                        {"batch_id", line.key.second},
                                        {"product_id", productId},
                                        {"movement_type", type},
                                        {"qty_delta", delta},
                                        {"unit_cost_iqd", unitCost},
                                        {"terminal_id", terminalId},
                                        {"occurred_at", at},
                                        {"business_date", businessDate},
                                        {"created_at", at},
                                        {"created_by", actor},
                                        {"note", kLegNote}});
        };
        // The full old count goes out at the old cost and the full new count comes in at the new
        // one, so each leg has its own valuation. Going from 10 to 100 at a cost of 1000 writes
        // -10 at 1000 and +100 at 100, worth 10000 each. onHand then adds the net 90 to the
        // earlier 10. A batch without a row is costed at 0.
        leg("adjustment_out", -line.oldQty, cost == costOf.end() ? 0 : cost->second.first);
        leg("adjustment_in", line.newQty, cost == costOf.end() ? 0 : cost->second.second);
    }
    return json(nullptr);
}

}  // namespace velora::standin
