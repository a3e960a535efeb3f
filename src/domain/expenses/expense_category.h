#pragma once

#include <QString>

#include <cstdint>

namespace velora {

// A heading expenses are filed under. Categories are never deleted, only
// switched off; a switched-off one keeps its entries.
struct ExpenseCategory {
    QString id;
    QString name;
    bool isActive = true;
    // 'expense_out' rows filed under it, reversing rows included.
    std::int64_t entryCount = 0;

    bool operator==(const ExpenseCategory&) const = default;
};

}  // namespace velora
