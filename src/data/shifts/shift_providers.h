#pragma once

#include "core/providers/future_provider.h"
#include "core/providers/provider.h"
#include "core/providers/stream_provider.h"
#include "data/shifts/shift_repository.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace velora {

extern const Provider<std::shared_ptr<ShiftRepository>> shiftRepositoryProvider;
// The cash of the current business date (disposed with its last reader).
extern const StreamProvider<std::int64_t> drawerBalanceProvider;
// The drawer opening of the current business date, read once (disposed with
// its last reader).
extern const FutureProvider<DrawerOpening> drawerOpeningProvider;
// The open shift's summary; none without an open shift.
extern const StreamProvider<std::optional<ShiftSummary>> openShiftSummaryProvider;

}  // namespace velora
