#pragma once

#include <QHash>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace velora::db {

// The rows one committed write transaction changed, by table, as the write
// connection's update hook saw them (rowids; a row written twice is listed
// twice). Readers that keep a result can refresh only what these rows touch.
struct RowChanges {
    struct Rows {
        std::vector<std::int64_t> inserted;
        std::vector<std::int64_t> updated;
        std::vector<std::int64_t> deleted;
        // More rows than kMaxRowsPerTable changed: the lists were dropped and
        // the whole table must count as changed.
        bool overflow = false;

        std::size_t size() const { return inserted.size() + updated.size() + deleted.size(); }
    };

    static constexpr std::size_t kMaxRowsPerTable = 10'000;

    QHash<QString, Rows> tables;

    const Rows* find(const QString& table) const {
        const auto it = tables.constFind(table);
        return it == tables.constEnd() ? nullptr : &*it;
    }
};

using RowChangesPtr = std::shared_ptr<const RowChanges>;

// Collects RowChanges on the write connection with the same lifecycle as the
// table announcements: rows of the open transaction are pending, a commit
// makes them a candidate, the next statement (or the end of the job) confirms
// it, and a rollback drops whatever is not confirmed yet.
class RowChangeLog {
public:
    // op is SQLITE_INSERT, SQLITE_UPDATE or SQLITE_DELETE.
    void record(int op, const char* table, std::int64_t rowid);
    void commit();
    void rollback();
    void confirm();
    // The confirmed transactions since the last call, oldest first.
    std::vector<RowChangesPtr> take();

private:
    RowChanges m_pending;
    QString m_lastName;
    RowChanges::Rows* m_lastRows = nullptr;
    std::optional<RowChanges> m_candidate;
    std::vector<RowChangesPtr> m_committed;
};

}  // namespace velora::db
