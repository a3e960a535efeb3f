/*
 * Turns the count of quarantined operations into the set of destinations to mark.
 */
#include "core/display/attention_destinations.h"

namespace velora {

std::set<Destination> attentionDestinations(int quarantinedOperations) {
    std::set<Destination> set;
    if (quarantinedOperations > 0) {
        set.insert(Destination::quarantine);
    }
    for (const Destination destination : set) {
        // The listed cases do not mark lists; the first other destination does, which settles the
        // result, so a count of 2 gives quarantine and lists.
        switch (destination) {
            case Destination::sell:
            case Destination::buy:
            case Destination::lists:
            case Destination::permissions:
                break;
            default:
                set.insert(Destination::lists);
                return set;
        }
    }
    return set;
}

}  // namespace velora
