/*
 * Edits to a rail list as pure functions: the list comes in by value and goes back changed, or as
 * it was when the edit is not allowed. Nothing is stored here, so a caller has to keep or save the
 * result itself.
 */
#include "features/shell/application/rail_editing.h"

namespace velora::rail_editing {

bool isFixed(Destination destination) {
    return destination == Destination::sell || destination == Destination::buy ||
           destination == Destination::lists;
}

RailList toggle(RailList list, Destination destination) {
    if (isFixed(destination)) {
        return list;
    }
    if (list.contains(destination)) {
        list.removeAll(destination);
    } else if (list.size() < kMaxRailItems) {
        list.append(destination);
    }
    return list;
}

RailList move(RailList list, int index, int delta) {
    const int target = index + delta;
    // QList::move needs both positions inside the list, so either one out of range cancels the
    // move: in a list of 4, index 3 with delta 1 gives target 4.
    if (index < 0 || index >= list.size() || target < 0 || target >= list.size()) {
        return list;
    }
    list.move(index, target);
    return list;
}

RailList add(RailList list, Destination destination) {
    if (list.size() < kMaxRailItems && !list.contains(destination)) {
        list.append(destination);
    }
    return list;
}

RailList remove(RailList list, Destination destination) {
    if (!isFixed(destination)) {
        list.removeAll(destination);
    }
    return list;
}

RailList spares(const RailList& list) {
    RailList out;
    for (const Destination d : destinations::railCandidates()) {
        if (!list.contains(d)) {
            out.append(d);
        }
    }
    return out;
}

}  // namespace velora::rail_editing
