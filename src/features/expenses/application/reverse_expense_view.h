#pragma once

#include "core/providers/state_holder.h"
#include "domain/expenses/expense_entry.h"

#include <QString>

#include <optional>

namespace velora {

// Everything the reverse dialog shows.
struct ReverseExpenseView {
    QString subtitle;  // the entry's title
    QString amount;    // with the currency
    QString entryDate;
    // Only for an entry of an earlier day: both dates.
    std::optional<QString> dateNote;
    bool confirmEnabled = false;
    friend bool operator==(const ReverseExpenseView&, const ReverseExpenseView&) = default;
};

namespace reverse_expense_view {

ReverseExpenseView of(const ExpenseEntry& entry, const QString& today, const QString& reason);
// The reason to close with: at least 3 characters once trimmed.
std::optional<QString> reasonOf(const QString& typed);

}  // namespace reverse_expense_view

// The reverse dialog's state: the entry, today's date and the reason typed.
class ReverseExpenseViewHolder : public StateHolder<ReverseExpenseView> {
    Q_OBJECT
public:
    ReverseExpenseViewHolder(ExpenseEntry entry, QString today, QObject* parent = nullptr);

    void setReason(const QString& text);
    std::optional<QString> confirmedReason() const;

private:
    ExpenseEntry m_entry;
    QString m_today;
    QString m_reason;
};

}  // namespace velora
