/*
 * Sorts the row ids a write transaction touches by table and operation, and holds them as pending,
 * then candidate, then committed, so that a rollback can still discard the latest commit.
 */
#include "core/database/row_changes.h"

#include <sqlcipher/sqlite3.h>

#include <cstring>

namespace velora::db {

void RowChangeLog::record(int op, const char* table, std::int64_t rowid) {
    // Rows of one table usually come in runs: look the table up once per run.
    if (m_lastRows == nullptr || m_lastName.size() != static_cast<qsizetype>(std::strlen(table)) ||
        m_lastName != QLatin1String(table)) {
        m_lastName = QString::fromUtf8(table);
        // This points into m_pending's hash, so whatever moves or clears m_pending must also null
        // it.
        m_lastRows = &m_pending.tables[m_lastName];
    }
    RowChanges::Rows& rows = *m_lastRows;
    if (rows.overflow)
        return;
    // With 10,000 ids listed, the next change empties all three lists and sets the flag, which
    // then stays set for this transaction.
    if (rows.size() >= RowChanges::kMaxRowsPerTable) {
        rows = RowChanges::Rows{};
        rows.overflow = true;
        return;
    }
    switch (op) {
        case SQLITE_INSERT:
            rows.inserted.push_back(rowid);
            break;
        case SQLITE_UPDATE:
            rows.updated.push_back(rowid);
            break;
        default:
            rows.deleted.push_back(rowid);
            break;
    }
}

void RowChangeLog::commit() {
    // An earlier candidate is confirmed first, or the assignment below would lose it.
    confirm();
    m_candidate = std::move(m_pending);
    m_pending = RowChanges{};
    m_lastRows = nullptr;
}

void RowChangeLog::rollback() {
    m_candidate.reset();
    m_pending = RowChanges{};
    m_lastRows = nullptr;
}

void RowChangeLog::confirm() {
    if (!m_candidate)
        return;
    if (!m_candidate->tables.isEmpty())
        m_committed.push_back(std::make_shared<const RowChanges>(std::move(*m_candidate)));
    m_candidate.reset();
}

std::vector<RowChangesPtr> RowChangeLog::take() {
    confirm();
    m_pending = RowChanges{};
    m_lastRows = nullptr;
    return std::exchange(m_committed, {});
}

}  // namespace velora::db
