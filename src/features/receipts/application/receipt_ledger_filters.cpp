/*
 * Updates the receipts page's filters and defines the providers of the filter and selection
 * holders. Each setter but clear() puts just its own field into a Change and applies it with
 * copyWith, so the other filters stay, then returns the new state.
 */
#include "features/receipts/application/receipt_ledger_filters.h"

#include <memory>

namespace velora {

const ReceiptFilters& ReceiptLedgerFilters::setRange(std::optional<ReceiptRange> range) {
    ReceiptFilters::Change change;
    if (range) {
        change.from = range->from;
        change.to = range->to;
    } else {
        change.clearRange = true;
    }
    setState(state().copyWith(change));
    return state();
}

const ReceiptFilters& ReceiptLedgerFilters::setMethod(std::optional<ReceiptMethod> method) {
    ReceiptFilters::Change change;
    change.method = method;
    // A missing method alone reads as no change, as in setSearch(), which sends none; clearing
    // needs its own flag.
    change.clearMethod = !method;
    setState(state().copyWith(change));
    return state();
}

const ReceiptFilters& ReceiptLedgerFilters::setKind(std::optional<ReceiptKind> kind) {
    ReceiptFilters::Change change;
    change.kind = kind;
    change.clearKind = !kind;
    setState(state().copyWith(change));
    return state();
}

const ReceiptFilters& ReceiptLedgerFilters::setSearch(QString text) {
    ReceiptFilters::Change change;
    change.search = std::move(text);
    setState(state().copyWith(change));
    return state();
}

const ReceiptFilters& ReceiptLedgerFilters::clear() {
    // Replaces the whole state with defaults instead of merging a Change, so no filter is left
    // behind.
    setState(ReceiptFilters{});
    return state();
}

const StateHolderProvider<ReceiptLedgerFilters> receiptLedgerFiltersProvider{
    QStringLiteral("receiptLedgerFiltersProvider"),
    [](Ref&) { return std::make_unique<ReceiptLedgerFilters>(); }};

const StateHolderProvider<SelectedReceipt> selectedReceiptProvider{
    QStringLiteral("selectedReceiptProvider"),
    [](Ref&) { return std::make_unique<SelectedReceipt>(); }};

}  // namespace velora
