#pragma once

#include "core/display/rail_keys.h"
#include "domain/navigation/destination.h"

#include <QList>
#include <QString>

namespace velora::rail_editing {

inline constexpr int kMaxRailItems = 11;

// sell, buy and lists: never taken out of a rail list.
bool isFixed(Destination destination);

// The rail editor's chip: a fixed destination is ignored; a listed one is
// taken out; another is appended while fewer than 11 are listed.
RailList toggle(RailList list, Destination destination);
// Moves the entry at `index` by `delta` when the target is inside the list.
RailList move(RailList list, int index, int delta);

// The phone bar's arranging: add at the end (not past 11, not twice),
// remove (never a fixed one).
RailList add(RailList list, Destination destination);
RailList remove(RailList list, Destination destination);

// Every rail candidate not in the list, in order: the phone bar's spares.
RailList spares(const RailList& list);

}  // namespace velora::rail_editing
