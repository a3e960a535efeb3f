/*
 * Titles an expense row, treating a memo of blanks as absent; a present category name is used even
 * when empty.
 */
#include "domain/expenses/expense_entry.h"

namespace velora {

QString ExpenseEntry::title() const {
    if (memo) {
        const QString trimmed = memo->trimmed();
        if (!trimmed.isEmpty())
            return trimmed;
    }
    if (categoryName)
        return *categoryName;
    return QStringLiteral("مصروف");
}

}  // namespace velora
