#pragma once

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>

namespace velora {

// One 'expense_out' row of the drawer ledger as the expenses page lists it:
// an expense (stored negative) or the row that reverses one (stored
// positive). Both read with their amount as a positive figure.
struct ExpenseEntry {
    QString id;
    std::int64_t amountIqd = 0;  // the absolute stored amount
    QDateTime occurredAt;        // local time
    QString businessDate;        // YYYY-MM-DD, empty when not stored
    std::optional<QString> expenseCategoryId;
    std::optional<QString> categoryName;  // none without a category or before its row arrives
    std::optional<QString> memo;
    std::optional<QString> createdByName;
    std::optional<QString> reversesDocId;  // set only on a reversing row
    std::int64_t reversedBy = 0;           // reversing rows that name this one

    // The memo when it says something, else the category's name, else "مصروف".
    QString title() const;
    // Neither a reversing row nor reversed: counts in totals and may be
    // reversed.
    bool isLive() const { return !reversesDocId && reversedBy < 1; }

    bool operator==(const ExpenseEntry&) const = default;
};

}  // namespace velora
