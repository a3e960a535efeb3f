#pragma once

#include "core/providers/async_value.h"
#include "core/providers/state_holder.h"
#include "core/providers/state_holder_provider.h"
#include "core/providers/stream_provider.h"
#include "domain/inventory/shortage_row.h"
#include "domain/reports/stock_health.h"
#include "domain/reports/stock_position.h"

#include <QList>
#include <QString>

#include <optional>

namespace velora {

// The latest posted stock count of the settled warehouse, followed live;
// none when the warehouse has no posted count, or the terminal no warehouse.
// Released with its last listener.
extern const StreamProvider<std::optional<LastStockCount>> lastStockCountProvider;

// The stock health of the active warehouse, fed live by the warehouse, its
// stock positions, its shortages and its last count. It recomputes only when
// all four have a value and none is loading, and otherwise keeps the score it
// has: none before the first one, the old warehouse's while a new one's
// inputs load. A failed input leaves the score as it stands.
class StockHealth : public StateHolder<std::optional<StockHealthScore>> {
    Q_OBJECT
public:
    struct Inputs {
        AsyncValue<std::optional<QString>> warehouse;
        AsyncValue<QList<StockPosition>> positions;
        AsyncValue<QList<ShortageRow>> shortages;
        AsyncValue<std::optional<LastStockCount>> lastCount;
    };

    explicit StockHealth(QObject* parent = nullptr) : StateHolder(std::nullopt, parent) {}

    // The inputs as they stand now.
    void update(const Inputs& inputs);
};

// Released with its last listener, and with it the live inputs.
extern const StateHolderProvider<StockHealth> stockHealthProvider;

// The launcher's health card asks the stock value page to open the health
// sheet: the card requests, the page clears once it opens the sheet. False
// with every new container.
class OpenStockHealth : public StateHolder<bool> {
    Q_OBJECT
public:
    explicit OpenStockHealth(QObject* parent = nullptr) : StateHolder(false, parent) {}

    void request() { setState(true); }
    void clear() { setState(false); }
};

extern const StateHolderProvider<OpenStockHealth> openStockHealthProvider;

}  // namespace velora
