#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <vector>

namespace velora::db {
class Connection;
}

namespace velora::sync {

// Pulled rows that were not written because the same row still had local
// changes waiting in the outbox. Each hold keeps the pulled copy (the row, or
// the tombstone), replaced by a newer one when the row is pulled again while
// it waits. When the last local change of the row has been taken by the
// backend, the hold is settled (BundleApplier::settleHolds): the copy is
// written when it is newer than the local row, so a row whose own change came
// back before its acknowledgement does not stay stale. When the local
// transaction is quarantined instead, the hold is dropped and named in the
// log. Kept in device_state "sync_pull_held" (a JSON array of
// [table, id, copy], at most kLimit entries, oldest dropped first; entries
// written before copies were kept are [table, id]).
class PullHolds {
public:
    struct Key {
        QString table;
        QString id;
        bool operator==(const Key&) const = default;
    };
    struct Held {
        Key key;
        // {"row": {...}} or {"tombstone": {...}}; null when none was kept.
        nlohmann::ordered_json copy;
    };
    static constexpr int kLimit = 1000;

    // Inside the caller's write transaction.
    static void hold(db::Connection& c, const std::vector<Held>& held);
    static void forget(db::Connection& c, const std::vector<Key>& keys);
    // Removes and returns the held keys that the operations {table, pk} name.
    static std::vector<Key> release(db::Connection& c, const nlohmann::ordered_json& ops);
    static std::vector<Held> all(db::Connection& c);
};

}  // namespace velora::sync
