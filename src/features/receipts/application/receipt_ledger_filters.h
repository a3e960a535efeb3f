#pragma once

#include "core/providers/state_holder.h"
#include "core/providers/state_holder_provider.h"
#include "domain/sale/receipt_filters.h"

#include <QString>

#include <optional>

namespace velora {

// The receipts page's filters: kind, payment method, date range and the
// search text as typed. Held for the life of the container, so leaving the
// page and coming back finds them as they were.
class ReceiptLedgerFilters : public StateHolder<ReceiptFilters> {
    Q_OBJECT
public:
    using StateHolder::StateHolder;

    // Both ends set, or (none) the range cleared.
    const ReceiptFilters& setRange(std::optional<ReceiptRange> range);
    const ReceiptFilters& setMethod(std::optional<ReceiptMethod> method);
    const ReceiptFilters& setKind(std::optional<ReceiptKind> kind);
    const ReceiptFilters& setSearch(QString text);
    // Every filter off and no search: the way into the page from elsewhere
    // (a scanned receipt) before a document is selected.
    const ReceiptFilters& clear();
};

// The id of the selected document, or none.
class SelectedReceipt : public StateHolder<std::optional<QString>> {
    Q_OBJECT
public:
    using StateHolder::StateHolder;

    void select(QString id) { setState(std::move(id)); }
    void clear() { setState(std::nullopt); }
};

extern const StateHolderProvider<ReceiptLedgerFilters> receiptLedgerFiltersProvider;
extern const StateHolderProvider<SelectedReceipt> selectedReceiptProvider;

}  // namespace velora
