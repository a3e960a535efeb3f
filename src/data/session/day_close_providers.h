#pragma once

#include "core/providers/provider.h"
#include "core/providers/stream_provider.h"
#include "data/documents/open_terminal.h"
#include "data/shifts/day_closure_repository.h"

#include <QList>
#include <QString>

#include <memory>

namespace velora {

// What the day close reads of the open database.

extern const Provider<std::shared_ptr<DayClosureRepository>> dayClosureRepositoryProvider;
// The business date a day close works on: today's, except while this
// terminal's open shift belongs to an earlier date that is not yet sealed
// (also while that is still being read); then the shift's date.
extern const Provider<QString> eodDateProvider;
// Every drawer still open on or before the day-close date, on any terminal,
// in the order of the terminals' codes; heard again only when it changes.
extern const StreamProvider<QList<OpenTerminal>> openDrawersTodayProvider;
// Whether this terminal's open shift booked cash after the day-close date,
// so that its drawer cannot be counted for that day alone. False without an
// open shift and while the day-close date is today's.
extern const StreamProvider<bool> drawerTradedSinceProvider;

}  // namespace velora
