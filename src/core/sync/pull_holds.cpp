#include "core/sync/pull_holds.h"

#include "core/database/connection.h"
#include "core/database/device_state.h"

#include <algorithm>

namespace velora::sync {

using json = nlohmann::ordered_json;

namespace {
const QString kKey = QStringLiteral("sync_pull_held");

void store(db::Connection& c, std::vector<PullHolds::Key> keys) {
    if (keys.empty()) {
        db::DeviceStateStore::remove(c, kKey);
        return;
    }
    if (keys.size() > static_cast<std::size_t>(PullHolds::kLimit)) {
        keys.erase(keys.begin(), keys.end() - PullHolds::kLimit);
    }
    json out = json::array();
    for (const auto& key : keys) {
        out.push_back(json::array({key.table.toStdString(), key.id.toStdString()}));
    }
    db::DeviceStateStore::set(c, kKey, QString::fromStdString(out.dump()));
}
}  // namespace

std::vector<PullHolds::Key> PullHolds::all(db::Connection& c) {
    std::vector<Key> keys;
    const auto stored = db::DeviceStateStore::get(c, kKey);
    if (!stored) {
        return keys;
    }
    const json parsed = json::parse(stored->toStdString(), nullptr, false);
    if (!parsed.is_array()) {
        return keys;
    }
    for (const json& entry : parsed) {
        if (entry.is_array() && entry.size() == 2 && entry[0].is_string() && entry[1].is_string()) {
            keys.push_back({QString::fromStdString(entry[0].get<std::string>()),
                            QString::fromStdString(entry[1].get<std::string>())});
        }
    }
    return keys;
}

void PullHolds::hold(db::Connection& c, const std::vector<Key>& keys) {
    if (keys.empty()) {
        return;
    }
    auto held = all(c);
    for (const Key& key : keys) {
        if (std::find(held.begin(), held.end(), key) == held.end()) {
            held.push_back(key);
        }
    }
    store(c, std::move(held));
}

void PullHolds::forget(db::Connection& c, const std::vector<Key>& keys) {
    if (keys.empty()) {
        return;
    }
    auto held = all(c);
    const auto before = held.size();
    std::erase_if(held, [&](const Key& key) {
        return std::find(keys.begin(), keys.end(), key) != keys.end();
    });
    if (held.size() != before) {
        store(c, std::move(held));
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
        const auto it = std::find(held.begin(), held.end(), key);
        if (it != held.end()) {
            released.push_back(key);
            held.erase(it);
        }
    }
    if (!released.empty()) {
        store(c, std::move(held));
    }
    return released;
}

}  // namespace velora::sync
