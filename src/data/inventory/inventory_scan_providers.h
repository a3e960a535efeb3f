#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/providers/state_holder.h"
#include "core/providers/state_holder_provider.h"

namespace velora {

class ProviderContainer;

// One scan handed to the stock screens.
struct InventoryScanEvent {
    // What the screen puts into its search field.
    QString searchText;
    // The batch number of a GS1 element string.
    std::optional<QString> batchNumber;
    // The products that own the scanned code; none when the code was not
    // looked up (a GS1 string with a batch number only).
    std::optional<QStringList> productIds;
    // One more than the previous event's, so the same code twice is two
    // events.
    std::int64_t sequence = 0;

    friend bool operator==(const InventoryScanEvent&, const InventoryScanEvent&) = default;
};

// The last routed scan (none at first). Every hand-over publishes a new
// event.
class InventoryScanHolder : public StateHolder<std::optional<InventoryScanEvent>> {
public:
    using StateHolder::StateHolder;
    const InventoryScanEvent& publish(QString searchText, std::optional<QString> batchNumber,
                                      std::optional<QStringList> productIds);
};

extern const StateHolderProvider<InventoryScanHolder> inventoryScanProvider;

// How many open stock dialogs hold the scans (0 when none): while any does,
// every scan goes to the stock screens, whatever the destination.
class InventoryScanHolds : public StateHolder<int> {
public:
    InventoryScanHolds() : StateHolder(0) {}
    void take() { setState(state() + 1); }
    void release() { setState(state() > 0 ? state() - 1 : 0); }
};

extern const StateHolderProvider<InventoryScanHolds> inventoryScanHoldsProvider;

// The stock screens' branch of the scan router: reads the code (a GS1
// element string or a plain code), looks up the products that own it and
// publishes the event. A GS1 string with neither GTIN nor batch number is
// logged and not handed on (false).
QCoro::Task<bool> handInventoryScan(ProviderContainer& container, QString code);

}  // namespace velora
