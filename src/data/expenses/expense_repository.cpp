/*
 * Keeps expenses as rows of cash_ledger and reads them back for display. An expense is stored as a
 * negative amount, and cancelling it adds a second row with the opposite amount that points to the
 * first, so ledger rows are neither edited nor deleted here. A write checks its plain arguments
 * first, then passes a WriteGuard and a lambda to gate::guardedWrite. Checks that depend on stored
 * rows sit inside that lambda, on the same connection that then writes. The watch methods turn
 * rows into entries and categories and fill in defaults for null columns.
 */
#include "data/expenses/expense_repository.h"

#include "core/database/row.h"
#include "core/utils/clock.h"
#include "core/utils/instant_text.h"
#include "core/utils/ready_task.h"
#include "data/gate/guarded_write.h"
#include "domain/common/new_id.h"
#include "domain/expenses/expense_failure.h"

namespace velora {

namespace {

// The page of at most 300 rows is picked first (from the entry type and
// business date index), and only its rows have their reversals counted, each
// a lookup in the reverses_doc_id index.
constexpr const char* kExpenseEntriesSql =
    "WITH page AS (SELECT id, amount_iqd, occurred_at, business_date, expense_category_id, "
    "memo, created_by, reverses_doc_id FROM cash_ledger "
    "WHERE entry_type = 'expense_out' AND business_date >= ?1 "
    "ORDER BY occurred_at DESC, id DESC LIMIT 300) "
    "SELECT e.id, e.amount_iqd, e.occurred_at, e.business_date, e.expense_category_id, "
    "c.name AS category_name, e.memo, p.full_name AS created_by_name, e.reverses_doc_id, "
    "(SELECT COUNT(*) FROM cash_ledger r WHERE r.reverses_doc_id = e.id "
    "AND r.entry_type = 'expense_out') AS reversed_by "
    "FROM page e "
    "LEFT JOIN expense_categories c ON c.id = e.expense_category_id "
    "LEFT JOIN profiles p ON p.id = e.created_by "
    "ORDER BY e.occurred_at DESC, e.id DESC";

// The entry counts in one grouped pass over the expense rows (the entry type
// index), reversing rows included.
constexpr const char* kExpenseCategoriesSql =
    "SELECT c.id, c.name, c.is_active, COALESCE(n.entries, 0) AS entry_count "
    "FROM expense_categories c "
    "LEFT JOIN (SELECT expense_category_id AS category_id, COUNT(*) AS entries FROM cash_ledger "
    "WHERE entry_type = 'expense_out' AND expense_category_id IS NOT NULL "
    "GROUP BY expense_category_id) n ON n.category_id = c.id "
    "ORDER BY c.is_active DESC, c.name ASC";

// The parameters are numbered because ?6 is used twice: occurred_at and created_at get the same
// instant. The numbers must stay in step with the argument list in insertExpenseRow.
constexpr const char* kInsertExpenseSql =
    "INSERT OR IGNORE INTO cash_ledger (id, pharmacy_id, shift_id, terminal_id, entry_type, "
    "amount_iqd, occurred_at, business_date, created_at, created_by, memo, "
    "expense_category_id, reverses_doc_id) "
    "VALUES (?1, ?2, ?3, ?4, 'expense_out', ?5, ?6, ?7, ?6, ?8, ?9, ?10, ?11)";

// Looks at the id alone, so it finds an inactive category too. setCategoryActive needs that to
// switch one back on.
constexpr const char* kCategoryExistsSql = "SELECT 1 FROM expense_categories WHERE id = ?";

// What reverse needs from the stored row. A set reversesDocId means that the row is itself a
// reversal.
struct ExpenseToReverse {
    std::int64_t amountIqd = 0;
    std::optional<QString> categoryId;
    std::optional<QString> reversesDocId;
};

// Blank text becomes none and is stored as NULL, so a missing memo has one form only; "  taxi "
// becomes "taxi".
std::optional<QString> trimmedOrNone(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

// Translates the gate's refusals into this repository's own failures by throwing. A refusal value
// added later needs a case here, or the function would return without throwing.
gate::Refuse expenseRefusals() {
    return [](gate::Refusal refusal, Permission, const QString& businessDate) {
        switch (refusal) {
            case gate::Refusal::notPermitted:
                throw ExpenseFailure::notPermitted();
            case gate::Refusal::noOpenShift:
                throw ExpenseFailure::noOpenShift();
            case gate::Refusal::dayClosed:
                throw ExpenseFailure::dayClosed(businessDate);
        }
    };
}

// Writes the amount with the sign it is given: below zero for an expense, the opposite of the
// stored amount for a reversal. reversesDocId is none for an ordinary expense.
void insertExpenseRow(db::Connection& c, const QString& id, const PostingContext& context,
                      std::int64_t signedAmount, const QString& now,
                      const std::optional<QString>& memo, const std::optional<QString>& categoryId,
                      const std::optional<QString>& reversesDocId) {
    c.exec(kInsertExpenseSql,
           {id, context.pharmacyId, context.shiftId, context.terminalId, signedAmount, now,
            context.businessDate, context.actorId, memo, categoryId, reversesDocId});
}

}  // namespace

// Gives out the same text that watchEntries runs, so whoever inspects it sees the query in use.
const char* ExpenseRepository::entriesSql() {
    return kExpenseEntriesSql;
}

// Takes a positive amount and stores it negated: 25,000 spent becomes -25,000 in the ledger. The
// category and the memo are both optional.
QCoro::Task<> ExpenseRepository::record(std::int64_t amountIqd, std::optional<QString> categoryId,
                                        PostingContext context, QString memo) const {
    // The limits are checked before the guard is built, so an amount outside 1 to kMaxAmountIqd
    // never reaches the database. The error comes back as a failed task, which the caller meets on
    // awaiting, as it does a failure thrown in the write.
    if (amountIqd < 1)
        return failedTask<>(ExpenseFailure::amountNotPositive());
    if (amountIqd > kMaxAmountIqd)
        return failedTask<>(ExpenseFailure::amountTooLarge());
    // The time, the id and the trimmed memo are settled at the call, not when the write runs. The
    // lambda captures by copy because it may run after the arguments of this call are gone.
    const QString now = canonicalInstantText(m_clock->now());
    const QString id = newId();
    const std::optional<QString> storedMemo = trimmedOrNone(memo);
    auto guard = gate::WriteGuard::posting(context, Permission::moveCash, expenseRefusals());
    return gate::guardedWrite(*m_database, std::move(guard), [=](db::Connection& c) {
        // Checked in the write itself, since a category chosen earlier on screen may no longer
        // exist. An expense without a category skips the lookup.
        if (categoryId && !c.queryOne<bool>(kCategoryExistsSql, {*categoryId}))
            throw ExpenseFailure::categoryGone();
        insertExpenseRow(c, id, context, -amountIqd, now, storedMemo, categoryId, std::nullopt);
    });
}

// Cancels an expense by posting its counterpart: -25,000 is answered with +25,000 under the same
// category, so the two add up to 0. The new row takes its shift, terminal and business date from
// the given context, not from the original expense, and the original row stays as it was.
QCoro::Task<> ExpenseRepository::reverse(PostingContext context, QString entryId,
                                         QString reason) const {
    const QString now = canonicalInstantText(m_clock->now());
    const QString id = newId();
    // A blank reason falls back to a fixed text, so a reversal always carries a memo.
    const QString memo = trimmedOrNone(reason).value_or(QStringLiteral("إلغاء مصروف"));
    auto guard = gate::WriteGuard::posting(context, Permission::moveCash, expenseRefusals());
    return gate::guardedWrite(*m_database, std::move(guard), [=](db::Connection& c) {
        // The entry type is part of the condition, so the id of another kind of cash row is
        // reported as gone rather than reversed.
        const auto expense = c.queryOne(
            "SELECT amount_iqd, memo, expense_category_id, reverses_doc_id FROM cash_ledger "
            "WHERE id = ? AND entry_type = 'expense_out'",
            {entryId}, [](const db::Row& row) {
                return ExpenseToReverse{
                    row.get<std::optional<std::int64_t>>("amount_iqd").value_or(0),
                    row.get<std::optional<QString>>("expense_category_id"),
                    row.get<std::optional<QString>>("reverses_doc_id")};
            });
        if (!expense)
            throw ExpenseFailure::entryGone();
        // A reversal cannot be reversed in turn, which keeps each chain to two rows. An expense
        // cancelled by mistake has to be recorded anew.
        if (expense->reversesDocId)
            throw ExpenseFailure::reversingEntry();
        // One reversal per expense. A second one would put another 25,000 back into the ledger for
        // cash that was spent once.
        if (c.queryOne<bool>("SELECT 1 FROM cash_ledger WHERE entry_type = 'expense_out' "
                             "AND reverses_doc_id = ? LIMIT 1",
                             {entryId}))
            throw ExpenseFailure::alreadyReversed();
        insertExpenseRow(c, id, context, -expense->amountIqd, now, memo, expense->categoryId,
                         entryId);
    });
}

// Returns the new category's id once the row is inserted. No cash is posted, so the guard gets
// only the actor and the right, not the posting context.
QCoro::Task<QString> ExpenseRepository::addCategory(PostingContext context, QString name) const {
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return failedTask<QString>(ExpenseFailure::categoryNameEmpty());
    const QString id = newId();
    const QString now = canonicalInstantText(m_clock->now());
    auto guard = gate::WriteGuard::right(context.actorId, Permission::moveCash, expenseRefusals());
    return gate::guardedWrite(*m_database, std::move(guard), [=](db::Connection& c) {
        // Names are compared trimmed and in lower case, so "Rent" blocks " rent ". Inactive
        // categories count as well: their names stay taken.
        if (c.queryOne<bool>("SELECT 1 FROM expense_categories "
                             "WHERE lower(trim(name)) = lower(trim(?)) LIMIT 1",
                             {trimmed}))
            throw ExpenseFailure::categoryExists();
        c.exec(
            "INSERT INTO expense_categories (id, pharmacy_id, name, is_active, created_at) "
            "VALUES (?, ?, ?, 1, ?)",
            {id, context.pharmacyId, trimmed, now});
        return id;
    });
}

// Switches a category on or off without deleting it, so older expenses still find its name through
// the join. Setting the state it already has just writes the same value again.
QCoro::Task<> ExpenseRepository::setCategoryActive(bool active, QString categoryId,
                                                   QString actorId) const {
    auto guard =
        gate::WriteGuard::right(std::move(actorId), Permission::moveCash, expenseRefusals());
    return gate::guardedWrite(*m_database, std::move(guard),
                              [active, categoryId](db::Connection& c) {
                                  // An UPDATE that matches no row raises no error, so a missing
                                  // category has to be looked for first.
                                  if (!c.queryOne<bool>(kCategoryExistsSql, {categoryId}))
                                      throw ExpenseFailure::categoryGone();
                                  c.exec("UPDATE expense_categories SET is_active = ? WHERE id = ?",
                                         {std::int64_t{active ? 1 : 0}, categoryId});
                              });
}

std::shared_ptr<db::WatchedQuery<std::vector<ExpenseEntry>>> ExpenseRepository::watchEntries(
    QString since) const {
    // The pointer is copied so that the row function does not depend on this repository object.
    // The clock itself must live as long as the query.
    const Clock* clock = m_clock;
    return m_database->watchAll<ExpenseEntry>(
        kExpenseEntriesSql, {since}, [clock](const db::Row& row) {
            const auto occurred = row.get<std::optional<QString>>("occurred_at");
            // A missing or unreadable time gives none, and the entry then shows the clock's
            // current time instead of being dropped.
            const auto at = occurred ? parseInstant(*occurred) : std::nullopt;
            const std::int64_t amount =
                row.get<std::optional<std::int64_t>>("amount_iqd").value_or(0);
            // The amount loses its sign for display, so an expense of -25,000 and its reversal of
            // +25,000 both read 25,000. What tells them apart is reversesDocId, set on the
            // reversal, and reversedBy, above 0 on the cancelled expense.
            return ExpenseEntry{
                .id = row.get<QString>("id"),
                .amountIqd = amount < 0 ? -amount : amount,
                .occurredAt = at ? at->toLocalTime() : clock->now(),
                .businessDate =
                    row.get<std::optional<QString>>("business_date").value_or(QString()),
                .expenseCategoryId = row.get<std::optional<QString>>("expense_category_id"),
                .categoryName = row.get<std::optional<QString>>("category_name"),
                .memo = row.get<std::optional<QString>>("memo"),
                .createdByName = row.get<std::optional<QString>>("created_by_name"),
                .reversesDocId = row.get<std::optional<QString>>("reverses_doc_id"),
                .reversedBy = row.get<std::optional<std::int64_t>>("reversed_by").value_or(0),
            };
        });
}

std::shared_ptr<db::WatchedQuery<std::vector<ExpenseCategory>>> ExpenseRepository::watchCategories()
    const {
    return m_database->watchAll<ExpenseCategory>(kExpenseCategoriesSql, {}, [](const db::Row& row) {
        const auto active = row.get<std::optional<std::int64_t>>("is_active");
        // A null is_active counts as active; otherwise only 1 does. A category without expenses
        // has an entry count of 0.
        return ExpenseCategory{
            .id = row.get<QString>("id"),
            .name = row.get<std::optional<QString>>("name").value_or(QString()),
            .isActive = !active || *active == 1,
            .entryCount = row.get<std::optional<std::int64_t>>("entry_count").value_or(0),
        };
    });
}

}  // namespace velora
