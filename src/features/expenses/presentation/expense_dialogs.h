#pragma once

#include "domain/expenses/expense_category.h"
#include "domain/expenses/expense_entry.h"
#include "features/expenses/application/expense_dialog_view.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QWidget;

namespace velora {

class OverlayRoute;
class ProviderContainer;

// The new-expense dialog over `categories` (the active ones offered, the
// first chosen); `done` hears the draft, or none when it is closed otherwise.
// It writes nothing. Returns its route (null without a context).
OverlayRoute* showExpenseDialog(QWidget* context, ProviderContainer& container,
                                const std::vector<ExpenseCategory>& categories,
                                std::function<void(std::optional<ExpenseDraft>)> done);

// The categories dialog: adds categories (with a posting context) and
// switches them off and on, at once. Closes with "تم" or by dismissal.
OverlayRoute* showExpenseCategoriesDialog(QWidget* context, ProviderContainer& container);

// The reverse dialog of `entry` on business date `today`; `done` hears the
// trimmed reason, or none. It writes nothing.
OverlayRoute* showReverseExpenseDialog(QWidget* context, const QString& today,
                                       const ExpenseEntry& entry,
                                       std::function<void(std::optional<QString>)> done);

}  // namespace velora
