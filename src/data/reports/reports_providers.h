#pragma once

#include "core/providers/provider.h"
#include "core/providers/provider_family.h"
#include "core/providers/stream_provider.h"
#include "data/reports/reports_repository.h"

#include <memory>
#include <vector>

namespace velora {

// The live sales analytics of the report screens. Each live value fixes its
// window when it is made, from the container's clock, and keeps it while it
// has listeners, whatever the hour; released with its last listener, it
// starts from a fresh instant on the next visit.

// Kept for the life of the container; made again with the database.
extern const Provider<std::shared_ptr<ReportsRepository>> reportsRepositoryProvider;
// Net sales per business day of the last 90 days.
extern const StreamProvider<std::vector<DailySales>> dailySalesProvider;
// The same over the last 180 days.
extern const StreamProvider<std::vector<DailySales>> profitTrendProvider;
// The busy hours up to the moment it was made: later sales do not count.
extern const StreamProvider<BusyHours> busyHoursProvider;
// Profit per product over the last `days` days, with its stock in the
// settled warehouse; one empty list when the terminal has no warehouse.
// Follows a change of warehouse. Text form "productProfitsProvider(30)".
extern const StreamProviderFamily<std::vector<ProductProfit>, int> productProfitsProvider;
// The six latest posted sales.
extern const StreamProvider<std::vector<RecentInvoice>> recentInvoicesProvider;

}  // namespace velora
