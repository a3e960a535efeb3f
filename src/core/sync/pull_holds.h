#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <vector>

namespace velora::db {
class Connection;
}

namespace velora::sync {

// Pulled rows that were not written because the same row still had local
// changes waiting in the outbox. Normally the local transaction's own push
// comes back by a later pull and brings the row in step; when that
// transaction is quarantined instead, the held-back row is named in the log.
// Kept in device_state "sync_pull_held" (a JSON array of [table, id], at most
// kLimit entries, oldest dropped first).
class PullHolds {
public:
    struct Key {
        QString table;
        QString id;
        bool operator==(const Key&) const = default;
    };
    static constexpr int kLimit = 1000;

    // Inside the caller's write transaction.
    static void hold(db::Connection& c, const std::vector<Key>& keys);
    static void forget(db::Connection& c, const std::vector<Key>& keys);
    // Removes and returns the held keys that the operations {table, pk} name.
    static std::vector<Key> release(db::Connection& c, const nlohmann::ordered_json& ops);
    static std::vector<Key> all(db::Connection& c);
};

}  // namespace velora::sync
