#pragma once

#include "core/providers/future_provider.h"
#include "core/providers/provider.h"
#include "core/providers/provider_family.h"
#include "core/providers/stream_provider.h"
#include "data/shifts/day_summary_repository.h"

#include <QString>

#include <memory>
#include <optional>

namespace velora {

// The day summary over the open database.

// Made again with the database; released when nobody uses it.
extern const Provider<std::shared_ptr<DaySummaryRepository>> daySummaryRepositoryProvider;
// The summary of a business date, read once per creation for the terminal's
// active warehouse: none for a date without a live closure. Released with
// its last reader, so every opening of the summary reads afresh.
extern const FutureProviderFamily<std::optional<DaySummary>, QString> daySummaryProvider;
// The business date of the newest live closure; none while there is none.
extern const StreamProvider<std::optional<QString>> latestSealedDayProvider;
// The newest live closure of yesterday or later, with its net sales; none
// without one. Follows the business date and every change to the closures.
extern const StreamProvider<std::optional<RecentSealedDay>> recentSealedDayProvider;

}  // namespace velora
