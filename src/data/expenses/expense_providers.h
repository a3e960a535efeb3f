#pragma once

#include "core/providers/provider.h"
#include "core/providers/stream_provider.h"
#include "data/expenses/expense_repository.h"

#include <memory>
#include <vector>

namespace velora {

// The expense repository over the open database; kept while the container
// lives.
extern const Provider<std::shared_ptr<ExpenseRepository>> expenseRepositoryProvider;
// The expenses of the 31 business dates ending with the current one (30 days
// before it through today); moves with the business date. Disposed with its
// last listener.
extern const StreamProvider<std::vector<ExpenseEntry>> expenseEntriesProvider;
// Every expense category with its entry count. Disposed with its last
// listener.
extern const StreamProvider<std::vector<ExpenseCategory>> expenseCategoriesProvider;

// The earliest business date of the expenses window ending on `businessDate`
// (YYYY-MM-DD): 30 calendar days before it.
QString expenseWindowStart(const QString& businessDate);

}  // namespace velora
