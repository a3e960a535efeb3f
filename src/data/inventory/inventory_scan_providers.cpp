/*
 * Publishes scans by swapping one immutable event for the next in a shared holder, and provides
 * that holder and the counter of dialogs claiming scans.
 */
#include "data/inventory/inventory_scan_providers.h"

namespace velora {

const InventoryScanEvent& InventoryScan::set(QString query, std::optional<QString> batchCode,
                                             std::optional<QStringList> productIds) {
    // Before the first event state() is null, so seq starts at 1; after seq 4 comes 5.
    const std::int64_t seq = (state() ? state()->seq : 0) + 1;
    setState(std::make_shared<const InventoryScanEvent>(
        InventoryScanEvent{std::move(query), std::move(batchCode), std::move(productIds), seq}));
    return *state();
}

const StateHolderProvider<InventoryScan> inventoryScanProvider{
    QStringLiteral("inventoryScanProvider"),
    [](Ref&) { return std::make_unique<InventoryScan>(); }};

const StateHolderProvider<InventoryScanHolds> inventoryScanHoldsProvider{
    QStringLiteral("inventoryScanHoldsProvider"),
    [](Ref&) { return std::make_unique<InventoryScanHolds>(); }};

}  // namespace velora
