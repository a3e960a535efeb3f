#pragma once

#include "core/providers/state_holder.h"
#include "core/providers/state_holder_provider.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>

namespace velora {

// The stock-screen scan channel. While a stock screen is in front, or while
// a dialog holds the scans, the scan router publishes each scan here instead
// of putting it into a bill; the screen in front (or the holding dialog)
// decides what it means.
//
// A receiver subscribes to inventoryScanProvider for changes only, while it
// is mounted, and acts on every new event: the last event is never replayed
// to a later subscriber, and an event names no destination (only the screen
// in front is built, so whoever listens when it arrives is the receiver).

// One published scan. Events compare by identity: the same code scanned
// twice is two events, told apart by `seq`.
struct InventoryScanEvent {
    // What the screen searches by: the GTIN without leading zeros, the code
    // as scanned, or the batch code of a GS1 element string.
    QString query;
    // The batch number of a GS1 element string (application identifier 10).
    std::optional<QString> batchCode;
    // The products whose stored barcodes match the looked-up code, ascending
    // by id (empty when none has it); none when no code was looked up.
    std::optional<QStringList> productIds;
    // 1 for the first event in the container's life, then one more each.
    std::int64_t seq = 0;
};

// The last published event; none at first, never cleared. Kept alive with
// the container.
class InventoryScan : public StateHolder<std::shared_ptr<const InventoryScanEvent>> {
public:
    InventoryScan() = default;
    // Publishes a new event (seq one above the last, 1 for the first) and
    // returns it. Listeners hear every call.
    const InventoryScanEvent& set(QString query, std::optional<QString> batchCode,
                                  std::optional<QStringList> productIds);
};

extern const StateHolderProvider<InventoryScan> inventoryScanProvider;

// How many open dialogs hold the scans (never below 0): while any does,
// every scan that is no posted receipt number goes to the channel, whatever
// screen lies beneath. Kept alive with the container.
//
// A claiming dialog reads the counter once when it is set up and queues
// `hold` just after its setup and `release` just after its disposal, each
// with the counter as the call's context
// (QMetaObject::invokeMethod(holds, &InventoryScanHolds::hold,
// Qt::QueuedConnection)): a queued call whose counter went with its container
// (a pharmacy switch) is dropped, so neither ever reaches a counter that is
// gone. Holds add up: two such dialogs give 2.
class InventoryScanHolds : public StateHolder<int> {
public:
    InventoryScanHolds() : StateHolder(0) {}
    void hold() { setState(state() + 1); }
    // Nothing at 0.
    void release() {
        if (state() > 0)
            setState(state() - 1);
    }
};

extern const StateHolderProvider<InventoryScanHolds> inventoryScanHoldsProvider;

}  // namespace velora
