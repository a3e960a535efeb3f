/*
 * Wires the expense repository to the open database and the clock, and exposes its two watched
 * queries as streams. Both streams watch the repository provider, so they follow a replaced
 * repository.
 */
#include "data/expenses/expense_providers.h"

#include "core/providers/from_watched_query.h"
#include "core/session/session_providers.h"

#include <QDate>

namespace velora {

// For "2025-03-31" this gives "2025-03-01". ISO dates sort as text in date order, which lets the
// query compare them as strings.
QString expenseWindowStart(const QString& businessDate) {
    return QDate::fromString(businessDate, Qt::ISODate).addDays(-30).toString(Qt::ISODate);
}

const Provider<std::shared_ptr<ExpenseRepository>> expenseRepositoryProvider{
    QStringLiteral("expenseRepositoryProvider"), [](Ref& ref) {
        return std::make_shared<ExpenseRepository>(ref.watch(databaseProvider),
                                                   *ref.watch(clockProvider));
    }};

const StreamProvider<std::vector<ExpenseEntry>> expenseEntriesProvider{
    QStringLiteral("expenseEntriesProvider"), fromWatchedQuery([](Ref& ref) {
        auto repository = ref.watch(expenseRepositoryProvider);
        // The start date is fixed for the life of a query, so watching the business date is what
        // starts a new one.
        return repository->watchEntries(expenseWindowStart(ref.watch(businessDateProvider)));
    }),
    Lifetime::AutoDispose};

const StreamProvider<std::vector<ExpenseCategory>> expenseCategoriesProvider{
    QStringLiteral("expenseCategoriesProvider"), fromWatchedQuery([](Ref& ref) {
        return ref.watch(expenseRepositoryProvider)->watchCategories();
    }),
    Lifetime::AutoDispose};

}  // namespace velora
