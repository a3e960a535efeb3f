#pragma once

#include "domain/sale/receipt_row.h"

#include <QDate>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace velora {

enum class ReceiptKind { sale, purchase, returns };
enum class ReceiptMethod { cash, credit };

// First and last business date (YYYY-MM-DD), both inclusive.
struct ReceiptRange {
    QString from;
    QString to;

    friend bool operator==(const ReceiptRange&, const ReceiptRange&) = default;
};

// The filter state of the ledger, replaced whole on every change.
struct ReceiptFilters {
    std::optional<ReceiptKind> kind;
    std::optional<ReceiptMethod> method;
    QString search;  // as typed
    std::optional<ReceiptRange> range;

    struct Change {
        std::optional<ReceiptKind> kind;
        std::optional<ReceiptMethod> method;
        std::optional<QString> from;
        std::optional<QString> to;
        std::optional<QString> search;
        bool clearKind = false;
        bool clearMethod = false;
        bool clearRange = false;
    };
    // A set flag clears its field; a given value replaces it; an absent one
    // keeps it (each end of the range on its own).
    ReceiptFilters copyWith(const Change& change) const;

    friend bool operator==(const ReceiptFilters&, const ReceiptFilters&) = default;
};

namespace receipt_ledger {

bool matchesKind(const ReceiptRow& row, ReceiptKind kind);
bool matchesMethod(const ReceiptRow& row, ReceiptMethod method);

// The rows the page lists. `ledger` is the range's list; `searched` the
// search query's result for the trimmed search text, none while it waits or
// when there is no text (the ledger list is then searched in memory). Kind,
// method and, when set, the range narrow the result in that order.
std::vector<ReceiptRow> visible(const std::vector<ReceiptRow>& ledger,
                                const std::optional<std::vector<ReceiptRow>>& searched,
                                const ReceiptFilters& filters);

// The document the slip shows: the visible row of the selected id, else the
// selected document looked up by id (so a selection hidden by the filters
// stays shown), else, with nothing selected, the first visible row.
std::optional<ReceiptRow> shown(const std::vector<ReceiptRow>& visible,
                                const std::optional<QString>& selectedId,
                                const std::optional<ReceiptRow>& selectedById);

// `today` − 89 days, as YYYY-MM-DD: with today the picker spans 90 days.
QString daysCutoff(const QDate& today);

}  // namespace receipt_ledger

}  // namespace velora
