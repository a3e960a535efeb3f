#pragma once

#include "core/providers/state_holder.h"
#include "domain/expenses/expense_category.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace velora {

class ProviderContainer;

// What the new-expense dialog hands back: the amount (1..10,000,000), the
// category chosen, if any, and the memo as typed.
struct ExpenseDraft {
    std::int64_t amountIqd = 0;
    std::optional<QString> categoryId;
    QString memo;
    friend bool operator==(const ExpenseDraft&, const ExpenseDraft&) = default;
};

struct ExpenseDialogChip {
    QString id;
    QString label;
    friend bool operator==(const ExpenseDialogChip&, const ExpenseDialogChip&) = default;
};

// Everything the new-expense dialog shows.
struct ExpenseDialogView {
    // The active categories, in the order given.
    QList<ExpenseDialogChip> chips;
    std::optional<QString> selectedId;
    // No active category: the note under the field instead of chips.
    bool noCategories = false;
    // Something is typed and it is no valid amount.
    bool amountError = false;
    QString dateNote;
    bool confirmEnabled = false;
    friend bool operator==(const ExpenseDialogView&, const ExpenseDialogView&) = default;
};

struct ExpenseDialogInput {
    QString amountText;
    QString memo;
    std::optional<QString> selectedId;
};

namespace expense_dialog_view {

// The amount typed, when it reads as a whole number of 1..10,000,000
// (Arabic-Indic digits and either thousands separator allowed).
std::optional<std::int64_t> amountOf(const QString& text);
// The active categories of `categories`, in their order.
QList<ExpenseDialogChip> chipsOf(const std::vector<ExpenseCategory>& categories);
ExpenseDialogView of(const QList<ExpenseDialogChip>& chips, const QString& businessDate,
                     const ExpenseDialogInput& input);

}  // namespace expense_dialog_view

// The new-expense dialog's state: the categories it opened with (active
// ones, the first preselected), the business date, live, and what is typed.
class ExpenseDialogViewHolder : public StateHolder<ExpenseDialogView> {
    Q_OBJECT
public:
    ExpenseDialogViewHolder(ProviderContainer& container,
                            const std::vector<ExpenseCategory>& categories,
                            QObject* parent = nullptr);

    void setAmountText(const QString& text);
    void setMemo(const QString& text);
    // Selects the chip's category; tapping the selected one clears the choice.
    void tapChip(const QString& id);
    // What to close with, while the amount is valid.
    std::optional<ExpenseDraft> draft() const;

private:
    void refresh();

    ProviderContainer& m_container;
    QList<ExpenseDialogChip> m_chips;
    ExpenseDialogInput m_input;
};

}  // namespace velora
