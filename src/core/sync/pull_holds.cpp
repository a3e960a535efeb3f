/*
 * Keeps the list of held pulled rows as one JSON text in device_state and edits it by reading the
 * whole list, changing it in memory and writing it back. Each change therefore relies on the
 * caller's write transaction, since another writer between the read and the write would be
 * overwritten. The vector's order is the order of age, oldest first, which the size limit depends
 * on.
 */
#include "core/sync/pull_holds.h"

#include "core/database/connection.h"
#include "core/database/device_state.h"

#include <algorithm>

namespace velora::sync {

using json = nlohmann::ordered_json;

namespace {
const QString kPullHoldsKey = QStringLiteral("sync_pull_held");

// An empty list removes the row instead of storing an empty array; reading a missing row gives an
// empty list again.
void pullHoldsStore(db::Connection& c, std::vector<PullHolds::Held> held) {
    if (held.empty()) {
        db::DeviceStateStore::remove(c, kPullHoldsKey);
        return;
    }
    // New holds are appended, so the oldest stand at the front: with 1003 entries the first 3 are
    // erased and 1000 remain.
    if (held.size() > static_cast<std::size_t>(PullHolds::kLimit)) {
        held.erase(held.begin(), held.end() - PullHolds::kLimit);
    }
    json out = json::array();
    for (const auto& entry : held) {
        json item = json::array({entry.key.table.toStdString(), entry.key.id.toStdString()});
        if (!entry.copy.is_null()) {
            item.push_back(entry.copy);
        }
        out.push_back(std::move(item));
    }
    db::DeviceStateStore::set(c, kPullHoldsKey, QString::fromStdString(out.dump()));
}

bool pullHoldsNamed(const std::vector<PullHolds::Key>& keys, const PullHolds::Key& key) {
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}
}  // namespace

std::vector<PullHolds::Held> PullHolds::all(db::Connection& c) {
    std::vector<Held> held;
    const auto stored = db::DeviceStateStore::get(c, kPullHoldsKey);
    if (!stored) {
        return held;
    }
    // Parsing without exceptions turns malformed text into a discarded value, which is not an
    // array, so it reads as no holds.
    json parsed = json::parse(stored->toStdString(), nullptr, false);
    if (!parsed.is_array()) {
        return held;
    }
    for (json& entry : parsed) {
        if (entry.is_array() && (entry.size() == 2 || entry.size() == 3) && entry[0].is_string() &&
            entry[1].is_string()) {
            Held item{{QString::fromStdString(entry[0].get<std::string>()),
                       QString::fromStdString(entry[1].get<std::string>())},
                      nullptr};
            if (entry.size() == 3 && entry[2].is_object()) {
                item.copy = std::move(entry[2]);
            }
            held.push_back(std::move(item));
        }
    }
    return held;
}

void PullHolds::hold(db::Connection& c, const std::vector<Held>& incoming) {
    if (incoming.empty()) {
        return;
    }
    auto held = all(c);
    for (const Held& entry : incoming) {
        const auto it = std::find_if(held.begin(), held.end(),
                                     [&](const Held& h) { return h.key == entry.key; });
        // A known key keeps its place, so a refreshed copy does not make the hold younger for the
        // limit.
        if (it == held.end()) {
            held.push_back(entry);
        } else {
            // Pulls arrive in the backend's order: the later copy is the newer.
            it->copy = entry.copy;
        }
    }
    pullHoldsStore(c, std::move(held));
}

void PullHolds::forget(db::Connection& c, const std::vector<Key>& keys) {
    if (keys.empty()) {
        return;
    }
    auto held = all(c);
    const auto before = held.size();
    std::erase_if(held, [&](const Held& entry) { return pullHoldsNamed(keys, entry.key); });
    // Nothing is written when none of the keys was held.
    if (held.size() != before) {
        pullHoldsStore(c, std::move(held));
    }
}

std::vector<PullHolds::Key> PullHolds::release(db::Connection& c, const json& ops) {
    auto held = all(c);
    std::vector<Key> released;
    if (held.empty()) {
        return released;
    }
    for (const json& op : ops) {
        const Key key{QString::fromStdString(op.value("table", std::string())),
                      QString::fromStdString(op.value("pk", std::string()))};
        const auto it =
            std::find_if(held.begin(), held.end(), [&](const Held& h) { return h.key == key; });
        // The entry is erased at its first match, so a row changed by three operations of one
        // transaction is returned once.
        if (it != held.end()) {
            released.push_back(key);
            held.erase(it);
        }
    }
    if (!released.empty()) {
        pullHoldsStore(c, std::move(held));
    }
    return released;
}

}  // namespace velora::sync
