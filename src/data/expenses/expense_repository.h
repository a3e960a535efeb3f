#pragma once

#include "core/database/connection_pool.h"
#include "core/database/watched_query.h"
#include "domain/expenses/expense_category.h"
#include "domain/expenses/expense_entry.h"
#include "domain/session/posting_gate.h"

#include <qcoro/qcorotask.h>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace velora {

class Clock;

// Cash paid out of the drawer for running costs, and the categories it is
// filed under. An expense is one 'expense_out' row of cash_ledger with a
// negative amount in the shift open on this terminal, so the drawer's
// expected cash and the Z report count it like any drawer entry. Rows are
// never edited or deleted: a wrong expense is undone by a reversing row of
// the opposite amount that names it in reverses_doc_id, booked into today's
// shift and date (when the money comes back). Categories are switched off,
// never deleted.
//
// Every write is one guarded synchronised transaction that first checks, on
// its own connection, that the acting person holds moveCash and, for the
// postings (record, reverse), that the context's shift is still open on its
// terminal and its date not sealed; then the write's own checks; a refusal is
// an ExpenseFailure and nothing is written or captured.
//
// Two offline tills can both reverse one expense: the "already reversed"
// check sees only the rows this terminal holds. Each reversal is its own row
// in its own till's shift, so each drawer and Z stays true to what that till
// booked.
class ExpenseRepository {
public:
    static constexpr std::int64_t kMaxAmountIqd = 10'000'000;
    static constexpr int kEntriesLimit = 300;

    ExpenseRepository(std::shared_ptr<db::ConnectionPool> database, const Clock& clock)
        : m_database(std::move(database)), m_clock(&clock) {}

    // Pays `amountIqd` (1..10,000,000, refused before any transaction) out of
    // the drawer, filed under `categoryId` when given (active or not, but it
    // must exist). The memo is stored trimmed, NULL when blank.
    QCoro::Task<> record(std::int64_t amountIqd, std::optional<QString> categoryId,
                         PostingContext context, QString memo) const;

    // Books the reversing row of the expense `entryId`; its memo is the
    // reason trimmed, "إلغاء مصروف" when blank.
    QCoro::Task<> reverse(PostingContext context, QString entryId, QString reason) const;

    // A new active category named `name` trimmed; yields its id. A name
    // already used (surrounding blanks and Latin case aside), by an active or
    // a switched-off category, is refused.
    QCoro::Task<QString> addCategory(PostingContext context, QString name) const;

    // Switches a category on or off; nothing else of it changes.
    QCoro::Task<> setCategoryActive(bool active, QString categoryId, QString actorId) const;

    // The 'expense_out' rows of business dates from `since` (YYYY-MM-DD) on,
    // newest first (time, then id, both descending), at most 300.
    std::shared_ptr<db::WatchedQuery<std::vector<ExpenseEntry>>> watchEntries(QString since) const;

    // Every category, active ones first, then by name, with its entry count.
    std::shared_ptr<db::WatchedQuery<std::vector<ExpenseCategory>>> watchCategories() const;

    // The SQL of watchEntries, with its one parameter the earliest business
    // date (for the benchmark's bare baseline).
    static const char* entriesSql();

private:
    std::shared_ptr<db::ConnectionPool> m_database;
    const Clock* m_clock;
};

}  // namespace velora
