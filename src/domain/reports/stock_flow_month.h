#pragma once

#include <cstdint>

namespace velora {

// One calendar month of stock flow: what came in and went out at cost, and
// the sales' revenue, each net of its returns and never below 0.
struct StockFlowMonth {
    int month = 1;             // 1 to 12
    std::int64_t buy = 0;      // purchases less supplier returns, at cost
    std::int64_t sell = 0;     // cost of goods sold less that of customer returns
    std::int64_t revenue = 0;  // sales' line totals less those of customer returns

    friend bool operator==(const StockFlowMonth&, const StockFlowMonth&) = default;
};

}  // namespace velora
